#pragma once
// How the program's heap treats large blocks.

namespace ingest {

// Large blocks freed stay with the program for the next ones instead of
// going back to the system: a run frees and takes arrays of the same few
// sizes field after field, and fresh pages cost a fault and a clearing
// each.
void keep_freed_memory();

}  // namespace ingest
