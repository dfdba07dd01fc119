#pragma once
// XMOVEX: copies N bytes from one buffer to another. The copy is bounded by
// both buffers: it refuses (copying nothing) when either holds fewer than N.

#include <cstddef>
#include <cstdint>
#include <span>

namespace ingest {

// Copies the first `n` bytes of `in` to the start of `out`. False, and
// nothing copied, when `n` exceeds either buffer.
[[nodiscard]] bool XMOVEX(std::span<std::uint8_t> out, std::span<const std::uint8_t> in, std::size_t n);

}  // namespace ingest
