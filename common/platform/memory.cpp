#include "platform/memory.hpp"

#include <malloc.h>

namespace ingest {

void keep_freed_memory() {
#if defined(__GLIBC__)
  // Blocks up to 32 MB come from the heap, and the heap's free top is not
  // handed back. One heap for every thread: what a worker frees serves the
  // next field whichever thread decodes it, instead of being held once per
  // thread.
  (void)mallopt(M_ARENA_MAX, 1);
  (void)mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  (void)mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
}

}  // namespace ingest
