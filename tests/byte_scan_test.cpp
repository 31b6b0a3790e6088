/*
 * Checks the byte-scanning functions against plain loops that look at one byte at a time. Noise
 * makes the input from a seed taken from the length, so a failing length fails again with the same
 * bytes.
 */
#include "byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Bytes drawn from a few values, so that every byte has a fair chance to be
// what is looked for; followed by the 64 readable bytes MarkPairs needs.
std::string Noise(std::size_t n, unsigned seed) {
  static const char kAlphabet[] = {'-', 'S', 'C', 'B', 'x', '\n', '\r', '\0'};
  std::mt19937 random(seed);
  std::string bytes(n + 64, '\0');
  for (char& c : bytes) c = kAlphabet[random() % sizeof kAlphabet];
  return bytes;
}

// Lengths at and around 16, 32 and 64, where a vector or a bitmap word is just filled; 4099 leaves
// 3 bytes after the last full block of 64.
const std::size_t kLengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 1000, 4099};

TEST(MarkPairsTest, EachWayMarksWhatAPlainLoopFinds) {
  const char seconds[3] = {'S', 'C', 'B'};
  for (std::size_t n : kLengths) {
    SCOPED_TRACE("length " + std::to_string(n));
    const std::string bytes = Noise(n, static_cast<unsigned>(n));
    // One bit for each byte, rounded up to whole words: 64 bytes need one word, 65 need two, 0
    // none.
    std::vector<uint64_t> want((n + 63) / 64, 0);
    for (std::size_t k = 0; k < n; ++k) {
      // For the last k this reads bytes[n], so a pair counts even when its second byte lies just
      // past the length.
      const char next = bytes[k + 1];
      if (bytes[k] == '-' && (next == 'S' || next == 'C' || next == 'B'))
        want[k / 64] |= uint64_t{1} << (k % 64);
    }
    // A guard word after the marked ones must stay as it is.
    for (auto mark : {MarkPairsSse2, MarkPairsAvx2, MarkPairs}) {
      if (mark == MarkPairsAvx2 && !HaveAvx2()) continue;
      // Filled with a pattern other than zero, so a word that is not overwritten shows up.
      std::vector<uint64_t> bits(want.size() + 1, 0x5a5a5a5a5a5a5a5aull);
      mark(bytes.data(), n, '-', seconds, bits.data());
      EXPECT_EQ(std::vector<uint64_t>(bits.begin(), bits.end() - 1), want);
      EXPECT_EQ(bits.back(), 0x5a5a5a5a5a5a5a5aull);
    }
  }
}

TEST(ByteScanTest, ForEachByteAndFindLastEitherAgreeWithPlainLoops) {
  for (std::size_t n : kLengths) {
    SCOPED_TRACE("length " + std::to_string(n));
    const std::string bytes = Noise(n, static_cast<unsigned>(n) + 7);
    const char* p = bytes.data();

    std::vector<std::size_t> want, got;
    for (std::size_t k = 0; k < n; ++k)
      if (p[k] == '-') want.push_back(k);
    ForEachByte(p, n, '-', [&](std::size_t k) { got.push_back(k); });
    EXPECT_EQ(got, want);

    // Stays nullptr when neither byte occurs, as for length 0.
    const char* last = nullptr;
    for (std::size_t k = 0; k < n; ++k)
      if (p[k] == '\n' || p[k] == '\r') last = p + k;
    EXPECT_EQ(FindLastEither(p, p + n, '\n', '\r'), last);
  }
}

}  // namespace
