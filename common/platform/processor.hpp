#pragma once
// What the processor the program runs on can do, asked once.

namespace ingest {

// Whether the processor has the AVX2 instructions (false where they cannot
// be asked for).
bool processor_has_avx2();

// Whether it has the AVX-512 foundation instructions with their 128- and
// 256-bit forms, and the system keeps their registers.
bool processor_has_avx512();

}  // namespace ingest
