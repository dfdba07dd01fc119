#pragma once
// The values of a field's grid points, in storage that a decoder can take
// over from another without clearing it first.

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ingest {

// Storage whose new elements are left unset by resize(n) and set by
// resize(n, value): the point values are set by whoever holds them.
template <class T>
struct UnsetOnResize : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetOnResize<U>;
  };
  UnsetOnResize() = default;
  template <class U>
  UnsetOnResize(const UnsetOnResize<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

using PointValues = std::vector<float, UnsetOnResize<float>>;

}  // namespace ingest
