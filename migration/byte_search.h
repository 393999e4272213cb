#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace migration {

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

// Among the sixteen bytes at `chunk`, the TABs (bit i for chunk[i]) and the other control
// bytes (below 32: line marks, NUL and the like), so that the reader finds a line's
// fields and its end in one look.
struct ChunkMatches {
  unsigned tabs;
  unsigned controls;
};
inline constexpr std::size_t ChunkSize = 16;

inline ChunkMatches MatchTabsAndControls(const char* chunk) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk));
  const __m128i tabs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'));
  const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(31)), bytes);
  return {static_cast<unsigned>(_mm_movemask_epi8(tabs)), static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(tabs, controls)))};
#else
  ChunkMatches matches{0, 0};
  for (std::size_t i = 0; i < ChunkSize; ++i) {
    const auto byte = static_cast<unsigned char>(chunk[i]);
    if (byte == '\t') {
      matches.tabs |= 1u << i;
    } else if (byte < 32) {
      matches.controls |= 1u << i;
    }
  }
  return matches;
#endif
}

// The same for the sixty-four bytes at `window`, in 64-bit masks.
struct WindowMatches {
  std::uint64_t tabs;
  std::uint64_t controls;
};
inline constexpr std::size_t WindowSize = 64;

inline WindowMatches MatchTabsAndControlsInWindow(const char* window) {
  WindowMatches matches{0, 0};
  for (std::size_t chunk = 0; chunk < WindowSize / ChunkSize; ++chunk) {
    const ChunkMatches part = MatchTabsAndControls(window + chunk * ChunkSize);
    matches.tabs |= std::uint64_t{part.tabs} << (chunk * ChunkSize);
    matches.controls |= std::uint64_t{part.controls} << (chunk * ChunkSize);
  }
  return matches;
}

}  // namespace migration
