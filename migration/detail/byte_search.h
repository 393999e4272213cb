#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace migration::detail {

// Position of the first byte of `bytes` that equals a, b or c; the size when none does.
// The run looks for line marks, TABs and SQL specials this way, sixteen bytes at a time.
inline std::size_t FindFirstOf(std::string_view bytes, char a, char b, char c) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
#if defined(__SSE2__)
  if (size >= 16) {
    const __m128i wantA = _mm_set1_epi8(a);
    const __m128i wantB = _mm_set1_epi8(b);
    const __m128i wantC = _mm_set1_epi8(c);
    auto matches = [&](std::size_t at) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, wantA), _mm_cmpeq_epi8(chunk, wantB)),
                                         _mm_cmpeq_epi8(chunk, wantC));
      return static_cast<unsigned>(_mm_movemask_epi8(found));
    };
    std::size_t at = 0;
    for (; at + 16 <= size; at += 16) {
      if (const unsigned mask = matches(at)) return at + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    if (at == size) return size;
    // The last bytes, read as the final sixteen: the ones seen already held no match.
    at = size - 16;
    if (const unsigned mask = matches(at)) return at + static_cast<std::size_t>(__builtin_ctz(mask));
    return size;
  }
#endif
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == a || data[i] == b || data[i] == c) return i;
  }
  return size;
}

}  // namespace migration::detail
