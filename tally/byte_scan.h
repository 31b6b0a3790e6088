// Finding bytes in a buffer sixteen at a time, for the short spans between
// line ends and markers, where a call of memchr per span costs more than the
// search.
#ifndef TALLY_BYTE_SCAN_H_
#define TALLY_BYTE_SCAN_H_

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

// Bit k set where p[k] equals a or b, for the 16 bytes at p.
inline unsigned Match16(const char* p, __m128i a, __m128i b) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b))));
}

// Bit k set where p[k] equals a or b, for the 64 bytes at p, all of which
// must be readable.
inline uint64_t Match64(const char* p, char a, char b) {
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  return uint64_t{Match16(p, va, vb)} | uint64_t{Match16(p + 16, va, vb)} << 16 |
         uint64_t{Match16(p + 32, va, vb)} << 32 | uint64_t{Match16(p + 48, va, vb)} << 48;
}

// Calls visit(k) for every k in [0, n), in increasing order, where p[k] is c.
// Reads nothing outside [p, p + n).
template <typename Visit>
inline void ForEachByte(const char* p, std::size_t n, char c, Visit visit) {
  const __m128i vc = _mm_set1_epi8(c);
  std::size_t i = 0;
  auto visit_bits = [&](unsigned bits) {
    for (; bits != 0; bits &= bits - 1) visit(i + static_cast<std::size_t>(__builtin_ctz(bits)));
  };
  for (; i + 16 <= n; i += 16) visit_bits(Match16(p + i, vc, vc));
  if (i == n) return;
  if (n >= 16) {
    // The last bytes: the sixteen that end the span, less those seen already.
    visit_bits(Match16(p + n - 16, vc, vc) >> (16 - (n - i)));
  } else {
    for (; i < n; ++i)
      if (p[i] == c) visit(i);
  }
}

// The last byte in [begin, end) that equals `a` or `b`, or nullptr. Reads
// nothing outside [begin, end).
inline const char* FindLastEither(const char* begin, const char* end, char a, char b) {
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  for (; end - begin >= 16; end -= 16) {
    const unsigned hits = Match16(end - 16, va, vb);
    if (hits != 0) return end - 16 + (31 - __builtin_clz(hits));
  }
  while (end > begin) {
    --end;
    if (*end == a || *end == b) return end;
  }
  return nullptr;
}

// For every k in [0, n), sets bit k % 64 of bits[k / 64] when p[k] is `first`
// and p[k + 1] is one of the three bytes of `seconds`, and clears it
// otherwise; (n + 63) / 64 words are written. Reads bytes of [p, p + n + 64),
// which must all be readable. Uses the widest vectors the
// processor has.
void MarkPairs(const char* p, std::size_t n, char first, const char (&seconds)[3], uint64_t* bits);

// The two ways MarkPairs works: with 16-byte vectors, which every x86-64
// processor has, and with 32-byte ones, for a processor that has AVX2.
void MarkPairsSse2(const char* p, std::size_t n, char first, const char (&seconds)[3],
                   uint64_t* bits);
void MarkPairsAvx2(const char* p, std::size_t n, char first, const char (&seconds)[3],
                   uint64_t* bits);
bool HaveAvx2();

#endif  // TALLY_BYTE_SCAN_H_
