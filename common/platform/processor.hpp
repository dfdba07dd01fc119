#pragma once
// What the processor the program runs on can do, asked once.

namespace ingest {

// Whether the processor has the AVX2 instructions (false where they cannot
// be asked for).
bool processor_has_avx2();

}  // namespace ingest
