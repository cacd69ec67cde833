// Where the trees of a text end, found without reading them: the first ';'
// outside quoted labels and [...] comments, as skipTreeText finds it, at
// memory speed. The sample reader cuts a file into trees with it.
#ifndef PALVETRA_TREEFILE_TREE_ENDS_H
#define PALVETRA_TREEFILE_TREE_ENDS_H

#include <cstddef>
#include <cstdint>

namespace treefile {

// A place in a whole text: its line (from 1) and the offset of that line's
// first byte, offsets counted from the start of the text.
struct LinePlace {
  std::int64_t line = 1;
  std::int64_t lineStart = 0;

  // The column (from 1, in bytes) of the byte at `offset`.
  std::int64_t column(std::int64_t offset) const { return offset - lineStart + 1; }
};

enum class TreeEnd {
  found,       // `end` is just after the ';'
  textEnds,    // the text ends first (or right after a closing quote)
  nulInQuote,  // a NUL byte inside a quoted label, which skipTreeText refuses
};

// From text[pos] (text[0] being offset `base` of the whole text) to the end
// of the tree or NEXUS command there: quotes are '...' or "..." with the
// quote doubled inside standing for one, comments [...] nest. Only on
// `found` are `end` set and `place` moved to it.
TreeEnd findTreeEnd(char const* text, std::size_t size, std::size_t pos, std::int64_t base,
                    LinePlace& place, std::size_t& end);

// `place` moved over text[from, to) (text[0] at offset `base`).
void advancePlace(char const* text, std::size_t from, std::size_t to, std::int64_t base,
                  LinePlace& place);

}  // namespace treefile

#endif
