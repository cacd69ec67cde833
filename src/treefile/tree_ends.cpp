// The scan passes over ordinary bytes sixteen at a time where SSE2 is there
// (every x86-64), stopping only at ';', '[', quotes and newlines.
#include "treefile/tree_ends.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace treefile {

namespace {

// 0: ordinary, 1: newline, 2: ';', 3: '[', 4: a quote.
struct ByteClasses {
  unsigned char of[256] = {};
  ByteClasses() {
    of[static_cast<unsigned char>('\n')] = 1;
    of[static_cast<unsigned char>(';')] = 2;
    of[static_cast<unsigned char>('[')] = 3;
    of[static_cast<unsigned char>('\'')] = 4;
    of[static_cast<unsigned char>('"')] = 4;
  }
};

ByteClasses const kClasses;

inline unsigned char classOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

// The first byte at or after i that is not ordinary, or size.
inline std::size_t skipOrdinary(char const* text, std::size_t i, std::size_t size) {
#if defined(__SSE2__)
  const __m128i semicolon = _mm_set1_epi8(';'), bracket = _mm_set1_epi8('[');
  const __m128i single = _mm_set1_epi8('\''), dbl = _mm_set1_epi8('"');
  const __m128i newline = _mm_set1_epi8('\n');
  while (i + 16 <= size) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(text + i));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, semicolon), _mm_cmpeq_epi8(v, bracket)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, single), _mm_cmpeq_epi8(v, dbl)),
                     _mm_cmpeq_epi8(v, newline)));
    const int bits = _mm_movemask_epi8(hit);
    if (bits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
    i += 16;
  }
#endif
  while (i < size && classOf(text[i]) == 0) ++i;
  return i;
}

}  // namespace

TreeEnd findTreeEnd(char const* text, std::size_t size, std::size_t pos, std::int64_t base,
                    LinePlace& place, std::size_t& end) {
  LinePlace at = place;
  auto newline = [&](std::size_t i) {
    ++at.line;
    at.lineStart = base + static_cast<std::int64_t>(i) + 1;
  };
  std::size_t i = pos;
  for (;;) {
    i = skipOrdinary(text, i, size);
    if (i >= size) return TreeEnd::textEnds;
    const char c = text[i];
    switch (classOf(c)) {
      case 1:
        newline(i);
        ++i;
        break;
      case 2:
        end = i + 1;
        place = at;
        return TreeEnd::found;
      case 3: {
        std::int64_t depth = 1;
        for (++i; depth > 0; ++i) {
          if (i >= size) return TreeEnd::textEnds;
          const char d = text[i];
          if (d == '[') ++depth;
          else if (d == ']') --depth;
          else if (d == '\n') newline(i);
        }
        break;
      }
      default: {
        for (++i;;) {
          while (i < size && text[i] != c && text[i] != '\0') {
            if (text[i] == '\n') newline(i);
            ++i;
          }
          if (i >= size) return TreeEnd::textEnds;
          if (text[i] == '\0') return TreeEnd::nulInQuote;
          ++i;
          // A doubled quote stands for one and the label goes on.
          if (i >= size) return TreeEnd::textEnds;
          if (text[i] != c) break;
          ++i;
        }
        break;
      }
    }
  }
}

void advancePlace(char const* text, std::size_t from, std::size_t to, std::int64_t base,
                  LinePlace& place) {
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      place.lineStart = base + static_cast<std::int64_t>(i) + 1;
    }
  }
}

}  // namespace treefile
