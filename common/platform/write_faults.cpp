#include "platform/write_faults.hpp"

namespace ingest {

namespace {
std::function<int(const std::string&)>& write_failure_hook() {
  static std::function<int(const std::string&)> hook;
  return hook;
}
}  // namespace

void set_write_failure_hook(std::function<int(const std::string& name)> hook) {
  write_failure_hook() = std::move(hook);
}

int injected_write_failure(const std::string& name) {
  const auto& hook = write_failure_hook();
  return hook ? hook(name) : 0;
}

}  // namespace ingest
