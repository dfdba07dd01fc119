#pragma once
// A seam for the tests of the programs' ends: a write that fails as a full
// or failing disk makes it fail, at a chosen write of a chosen file. Unset
// in the programs, where every write goes to the system as it is.

#include <functional>
#include <string>

namespace ingest {

// When set, the hook is called with the file's name before every system
// write of a DirectFile or a TextWriter; a non-zero return is the error
// number (ENOSPC, EIO) that write fails with instead of being made.
void set_write_failure_hook(std::function<int(const std::string& name)> hook);

// The error number the hook gives a write to `name`; 0 when no hook is set.
int injected_write_failure(const std::string& name);

}  // namespace ingest
