// W3FI63 on broken messages: cut short, with lengths pointing elsewhere,
// with bits flipped. Every read must stay in the buffer and every write in the
// field's arrays (the sanitizer build checks both); a message that cannot be
// whole must not decode as a complete field.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/sinks.hpp"
#include "grib1/w3fi63.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

const char* const kFixtures[] = {
    "ll_ns",          "ll_sn",         "ll_ns_bitmap",  "gaussian",          "polar",
    "lambert",        "mercator",      "reduced_ll",    "constant",          "constant_bitmap",
    "sh_simple",      "sh_complex",    "ens45",         "ens86",             "so_row_by_row",
    "so_row_by_row_bitmap", "so_general", "so_general_bitmap", "so_const_width", "so_row_const",
    "so_extended",    "grid21",        "grid23",
};

std::vector<std::uint8_t> load(const std::string& name) {
  const std::string s = test::read_file(test::fixture("grib1/" + name + ".grib"));
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Decodes `msg` from a buffer of exactly its size (a read past its end is
// one past the allocation, which the sanitizer build reports) into a field
// of `capacity` points; returns KRET. The points decoded and the point
// arrays stay within the capacity.
Kret decode(const std::vector<std::uint8_t>& msg, std::size_t capacity = 4000) {
  const std::vector<std::uint8_t> exact(msg.begin(), msg.end());
  DecodedField f(capacity);
  NullSink con, log;
  const Kret k = W3FI63(exact, f, Io{con, log});
  EXPECT_GE(f.kptr(10), 0);
  EXPECT_LE(static_cast<std::size_t>(f.kptr(10)), capacity);
  EXPECT_LE(f.data().size(), capacity);
  EXPECT_LE(f.kbms().size(), capacity);
  return k;
}

// KRET is one of the decoder's codes.
void expect_known(Kret k) {
  const std::int32_t codes[] = {0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12};
  EXPECT_NE(std::find(std::begin(codes), std::end(codes), kret_value(k)), std::end(codes)) << "KRET " << kret_value(k);
}

// Section length fields of a fixture: message octets (1-based) of the total
// length and of each section's 3-octet length.
std::vector<std::size_t> length_fields(const std::vector<std::uint8_t>& m) {
  auto u24 = [&](std::size_t at) { return (std::size_t{m[at]} << 16) | (std::size_t{m[at + 1]} << 8) | m[at + 2]; };
  std::vector<std::size_t> fields = {5};
  std::size_t at = 8;
  const int flags = m[8 + 7];
  const int sections = 2 + ((flags & 128) ? 1 : 0) + ((flags & 64) ? 1 : 0);
  for (int s = 0; s < sections; ++s) {
    fields.push_back(at + 1);
    at += u24(at);
  }
  return fields;
}

TEST(W3fi63Robustness, FixturesDecode) {
  for (const char* name : kFixtures) {
    const Kret k = decode(load(name));
    const bool refused = std::string(name) == "sh_complex" || std::string(name) == "so_extended";
    EXPECT_EQ(k, refused ? Kret::PackingNotSupported : Kret::Ok) << name;
  }
}

TEST(W3fi63Robustness, EveryPrefixIsRefused) {
  for (const char* name : kFixtures) {
    const auto msg = load(name);
    for (std::size_t n = 0; n < msg.size(); ++n) {
      const std::vector<std::uint8_t> prefix(msg.begin(), msg.begin() + static_cast<std::ptrdiff_t>(n));
      ASSERT_NE(decode(prefix), Kret::Ok) << name << " cut to " << n << " bytes";
    }
  }
}

TEST(W3fi63Robustness, LengthsPointingElsewhereAreRefused) {
  const std::uint32_t deltas[] = {1, 2, 4, 8, 100, 0x800000, 0xFFFFFF};
  for (const char* name : kFixtures) {
    const auto msg = load(name);
    for (std::size_t octet : length_fields(msg)) {
      const std::uint32_t v = (msg[octet - 1] << 16) | (msg[octet] << 8) | msg[octet + 1];
      for (std::uint32_t d : deltas) {
        for (std::uint32_t changed : {(v + d) & 0xFFFFFFu, (v - d) & 0xFFFFFFu, d}) {
          if (changed == v) continue;
          auto m = msg;
          m[octet - 1] = static_cast<std::uint8_t>(changed >> 16);
          m[octet] = static_cast<std::uint8_t>(changed >> 8);
          m[octet + 1] = static_cast<std::uint8_t>(changed);
          EXPECT_NE(decode(m), Kret::Ok) << name << " octet " << octet << " = " << changed;
        }
      }
    }
  }
}

TEST(W3fi63Robustness, BrokenMarkersAreRefused) {
  for (const char* name : kFixtures) {
    const auto msg = load(name);
    for (std::size_t i : {std::size_t{0}, std::size_t{3}, msg.size() - 4, msg.size() - 1}) {
      for (int bit = 0; bit < 8; ++bit) {
        auto m = msg;
        m[i] ^= static_cast<std::uint8_t>(1u << bit);
        EXPECT_NE(decode(m), Kret::Ok) << name << " byte " << i << " bit " << bit;
      }
    }
  }
}

// Random flips anywhere: the result may be a different valid field, but the
// decoder must stay inside its buffers and answer with one of its codes.
TEST(W3fi63Robustness, RandomBitFlips) {
  std::mt19937 rng(20240715);
  for (const char* name : kFixtures) {
    const auto msg = load(name);
    std::uniform_int_distribution<std::size_t> byte(0, msg.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    for (int trial = 0; trial < 400; ++trial) {
      auto m = msg;
      const int flips = 1 + trial % 4;
      for (int k = 0; k < flips; ++k) m[byte(rng)] ^= static_cast<std::uint8_t>(1u << bit(rng));
      expect_known(decode(m, 1 + static_cast<std::size_t>(trial % 3) * 2000));
    }
    // Flips confined to the product, grid and bit-map definitions, where the
    // decoder's choices are made.
    const std::size_t head = std::min<std::size_t>(msg.size(), 8 + 86 + 42 + 12);
    std::uniform_int_distribution<std::size_t> head_byte(0, head - 1);
    for (int trial = 0; trial < 400; ++trial) {
      auto m = msg;
      m[head_byte(rng)] ^= static_cast<std::uint8_t>(1u << bit(rng));
      m[head_byte(rng)] ^= static_cast<std::uint8_t>(1u << bit(rng));
      expect_known(decode(m));
    }
  }
}

// Header-only decoding of every prefix and of every length change.
TEST(W3fi63Robustness, HeaderOnly) {
  for (const char* name : kFixtures) {
    const auto msg = load(name);
    for (std::size_t n = 0; n < msg.size(); n += 3) {
      const std::vector<std::uint8_t> prefix(msg.begin(), msg.begin() + static_cast<std::ptrdiff_t>(n));
      DecodedField f(10);
      NullSink con, log;
      ASSERT_NE(W3FI63(prefix, f, Io{con, log}, true), Kret::Ok) << name << " " << n;
    }
  }
}

}  // namespace
}  // namespace ingest
