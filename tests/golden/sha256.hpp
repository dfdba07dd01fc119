#pragma once
// SHA-256 of a byte string, as lowercase hexadecimal (FIPS 180-4).

#include <string>
#include <string_view>

namespace ingest::test {

std::string sha256_hex(std::string_view bytes);

}  // namespace ingest::test
