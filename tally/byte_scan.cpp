/*
 * Marks where a given byte is followed by one of three others, as a bitmap with one bit per
 * position. MarkPairs picks an implementation on its first call and passes every call to it. Both
 * implementations work in whole 64-byte steps, even for a shorter tail, and then share ClearPast
 * to drop matches found beyond n.
 */
#include "byte_scan.h"

#include <immintrin.h>

namespace {

// One 64-byte step of MarkPairs with 16-byte vectors, which every x86-64
// processor has.
uint64_t PairsOf64Sse2(const char* p, char first, const char (&seconds)[3]) {
  const __m128i f = _mm_set1_epi8(first);
  const __m128i s0 = _mm_set1_epi8(seconds[0]);
  const __m128i s1 = _mm_set1_epi8(seconds[1]);
  const __m128i s2 = _mm_set1_epi8(seconds[2]);
  uint64_t bits = 0;
  for (int i = 0; i < 64; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Loaded one byte further on, so lane k holds p[i + k + 1]; pairs that straddle a vector or a
    // 64-byte step are found too, at the price of reading p[64].
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const __m128i second = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, s0), _mm_cmpeq_epi8(w, s1)),
                                        _mm_cmpeq_epi8(w, s2));
    const unsigned hits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v, f), second)));
    bits |= uint64_t{hits} << i;
  }
  return bits;
}

// The bits of the last word past n are cleared.
void ClearPast(std::size_t n, uint64_t* bits) {
  // For n = 70, word 1 keeps its low 6 bits. When n is a multiple of 64 there is no partial word,
  // and bits[n / 64] would lie past the last one written.
  if (n % 64 != 0) bits[n / 64] &= (uint64_t{1} << (n % 64)) - 1;
}

}  // namespace

void MarkPairsSse2(const char* p, std::size_t n, char first, const char (&seconds)[3],
                   uint64_t* bits) {
  for (std::size_t i = 0; i < n; i += 64) bits[i / 64] = PairsOf64Sse2(p + i, first, seconds);
  ClearPast(n, bits);
}

// The attribute allows AVX2 instructions in this function alone, so it may run only where
// HaveAvx2() is true.
__attribute__((target("avx2"))) void MarkPairsAvx2(const char* p, std::size_t n, char first,
                                                   const char (&seconds)[3], uint64_t* bits) {
  const __m256i f = _mm256_set1_epi8(first);
  const __m256i s0 = _mm256_set1_epi8(seconds[0]);
  const __m256i s1 = _mm256_set1_epi8(seconds[1]);
  const __m256i s2 = _mm256_set1_epi8(seconds[2]);
  for (std::size_t i = 0; i < n; i += 64) {
    uint64_t word = 0;
    for (int half = 0; half < 64; half += 32) {
      const char* q = p + i + half;
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
      const __m256i second =
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(w, s0), _mm256_cmpeq_epi8(w, s1)),
                          _mm256_cmpeq_epi8(w, s2));
      const unsigned hits = static_cast<unsigned>(
          _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(v, f), second)));
      // A match in lane 31 makes the movemask result negative; as unsigned it widens without
      // spilling ones into the upper half.
      word |= uint64_t{hits} << half;
    }
    bits[i / 64] = word;
  }
  ClearPast(n, bits);
}

bool HaveAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

namespace {

using MarkPairsFunction = void (*)(const char*, std::size_t, char, const char (&)[3], uint64_t*);

}  // namespace

void MarkPairs(const char* p, std::size_t n, char first, const char (&seconds)[3], uint64_t* bits) {
  // Initialized once, even with concurrent first calls, so the processor is not queried again.
  static const MarkPairsFunction mark = HaveAvx2() ? MarkPairsAvx2 : MarkPairsSse2;
  mark(p, n, first, seconds, bits);
}
