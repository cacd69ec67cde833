// One Newick tree, read in a single left-to-right pass with an explicit
// stack of open inner nodes, so nesting depth costs heap, not C stack.
#include "treefile/tree_text.h"

#include <R_ext/Utils.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace treefile {

namespace {

// Bytes that end an unquoted label or number.
struct Delimiters {
  bool table[256] = {};
  Delimiters() {
    for (unsigned char c : std::string_view("(),:;[]'\" \t\n\r\f\v")) {
      table[c] = true;
    }
    table[0] = true;  // a NUL byte cannot be part of an R string
  }
};

Delimiters const kDelimiters;

bool isLabelByte(char c) {
  return !kDelimiters.table[static_cast<unsigned char>(c)];
}

// The last unquoted run of a label, as offsets into the text (empty when
// the label ends with a quoted part).
struct LastRun {
  std::size_t start = 0;
  std::size_t size = 0;
};

// Reads the label at the cursor: unquoted runs and quoted parts, joined
// across blanks and comments as ape joins them. Returns a view into the
// text when the label is one unquoted run, else into `scratch`. Leaves the
// cursor on the next token.
std::string_view readLabel(TextCursor& cursor, std::string& scratch,
                           std::string& quoted, LastRun& lastRun) {
  std::string_view single;
  bool joined = false;
  lastRun = LastRun();
  for (;;) {
    char c = cursor.peek();
    std::string_view piece;
    if (cursor.atEnd()) break;
    if (c == '\'' || c == '"') {
      lastRun = LastRun();
      readQuoted(cursor, quoted);
      piece = quoted;
      if (!joined) {
        scratch.assign(single);
        joined = true;
      }
      scratch.append(piece);
    } else if (isLabelByte(c)) {
      std::size_t start = cursor.pos;
      std::size_t pos = start;
      while (pos < cursor.size && isLabelByte(cursor.begin[pos])) ++pos;
      cursor.pos = pos;
      piece = std::string_view(cursor.begin + start, pos - start);
      lastRun = LastRun{start, pos - start};
      if (joined) {
        scratch.append(piece);
      } else if (single.empty()) {
        single = piece;
      } else {
        scratch.assign(single);
        scratch.append(piece);
        joined = true;
      }
    } else {
      break;
    }
    skipBlanks(cursor);
  }
  return joined ? std::string_view(scratch) : single;
}

// Bytes that end a label and start nothing readLabel would join to it.
inline bool endsLabelAlone(char c) { return c == ':' || c == ',' || c == ')' || c == ';'; }

// readLabel, with its common cases inline: no label, or one unquoted run
// that a ':', ',', ')' or ';' ends right away.
inline std::string_view readLabelFast(TextCursor& cursor, std::string& scratch,
                                      std::string& quoted, LastRun& lastRun) {
  const std::size_t start = cursor.pos;
  std::size_t pos = start;
  while (pos < cursor.size && isLabelByte(cursor.begin[pos])) ++pos;
  if (pos < cursor.size && endsLabelAlone(cursor.begin[pos])) {
    cursor.pos = pos;
    lastRun = pos > start ? LastRun{start, pos - start} : LastRun();
    return std::string_view(cursor.begin + start, pos - start);
  }
  return readLabel(cursor, scratch, quoted, lastRun);
}

// Plain decimals ([-]digits[.digits], at most 15 significant digits, at
// most 22 after the point) are exact integers scaled by an exact power of
// ten, so one division rounds them correctly. Reads one from p into value
// and returns where it ends, or nullptr when p holds no digit or too many;
// anything else goes to std::from_chars.
char const* scanPlainDecimal(char const* p, char const* last, double& value) {
  static double const kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool negative = p < last && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  int significant = 0, fraction = 0;
  bool digit = false, point = false;
  for (; p < last; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      digit = true;
      if (mantissa != 0 || c != '0') {
        if (++significant > 15) return nullptr;
      }
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (point && ++fraction > 22) return nullptr;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return nullptr;
  const double v = static_cast<double>(mantissa) / kPowers[fraction];
  value = negative ? -v : v;
  return p;
}

// Whether [first, last) is one plain decimal, read into value.
bool readPlainDecimal(char const* first, char const* last, double& value) {
  double v;
  if (scanPlainDecimal(first, last, v) != last) return false;
  value = v;
  return true;
}

bool sameWordIgnoringCase(char const* first, char const* last, std::string_view word) {
  if (static_cast<std::size_t>(last - first) != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = first[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

char const* skipDigits(char const* p, char const* last, bool hex, std::size_t& count) {
  for (; p < last; ++p) {
    char c = *p;
    bool digit = (c >= '0' && c <= '9') ||
                 (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (!digit) break;
    ++count;
  }
  return p;
}

// Whether [first, last) is a number R's own conversion reads whole and in
// one way: a sign, then decimal digits with a point and an exponent that
// has digits, or "0x" hex digits (with a binary exponent where there is a
// point: R drops the point without one), or inf, infinity, nan.
bool isWholeRNumber(char const* first, char const* last) {
  char const* p = first;
  if (p < last && (*p == '+' || *p == '-')) ++p;
  if (sameWordIgnoringCase(p, last, "inf") || sameWordIgnoringCase(p, last, "infinity") ||
      sameWordIgnoringCase(p, last, "nan")) {
    return true;
  }
  bool hex = last - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (hex) p += 2;
  std::size_t digits = 0;
  p = skipDigits(p, last, hex, digits);
  bool point = p < last && *p == '.';
  if (point) p = skipDigits(p + 1, last, hex, digits);
  if (digits == 0) return false;
  bool exponent = p < last && (hex ? (*p == 'p' || *p == 'P') : (*p == 'e' || *p == 'E'));
  if (hex && point && !exponent) return false;
  if (exponent) {
    ++p;
    if (p < last && (*p == '+' || *p == '-')) ++p;
    std::size_t exponentDigits = 0;
    p = skipDigits(p, last, false, exponentDigits);
    if (exponentDigits == 0) return false;
  }
  return p == last;
}

// The numbers std::from_chars leaves, read as ape reads them with R's
// conversion: beyond the double range (1e999 is Inf, 1e-400 is 0), hex
// (0x1p3 is 8), and NA, R's missing value.
bool readAsR(char const* first, char const* last, double& value) {
  if (last - first == 2 && first[0] == 'N' && first[1] == 'A') {
    value = NA_REAL;
    return true;
  }
  // R's conversion counts digits in an int.
  if (last - first > (std::ptrdiff_t{1} << 30) || !isWholeRNumber(first, last)) return false;
  std::string token(first, last);
  char* end = nullptr;
  value = R_strtod(token.c_str(), &end);
  return end == token.c_str() + token.size();
}

// The common length, a plain decimal ending at a delimiter, read in the one
// pass that finds its end; false (nothing read) for anything else.
bool readPlainLength(TextCursor& cursor, double& length) {
  char const* const text = cursor.begin;
  char const* const last = text + cursor.size;
  char const* p = text + cursor.pos;
  if (p < last && *p == '+') {
    ++p;
    if (p < last && *p == '-') return false;
  }
  double v;
  char const* end = scanPlainDecimal(p, last, v);
  if (end == nullptr || (end < last && isLabelByte(*end))) return false;
  length = v;
  cursor.pos = static_cast<std::size_t>(end - text);
  skipBlanks(cursor);
  return true;
}

// Reads ":number" if present; returns whether a length was read.
bool readLength(TextCursor& cursor, double& length) {
  if (cursor.peek() != ':') return false;
  ++cursor.pos;
  skipBlanks(cursor);
  if (readPlainLength(cursor, length)) return true;
  std::size_t start = cursor.pos;
  std::size_t pos = start;
  while (pos < cursor.size && isLabelByte(cursor.begin[pos])) ++pos;
  char const* token = cursor.begin + start;
  char const* last = cursor.begin + pos;
  char const* first = token;
  if (first < last && *first == '+') ++first;
  // "+-1" has two signs: no number (ape reads NA).
  bool twoSigns = first != token && first < last && (*first == '-' || *first == '+');
  bool read = false;
  if (!twoSigns) {
    read = readPlainDecimal(first, last, length);
    if (!read) {
      auto parsed = std::from_chars(first, last, length);
      read = parsed.ec == std::errc() && parsed.ptr == last && first < last;
    }
  }
  if (!read && !readAsR(token, last, length)) {
    if (start == pos) failAt(cursor, start, "a branch length after ':'");
    failAtLabel(cursor, start, "a branch length after ':'",
                std::string_view(cursor.begin + start, pos - start));
  }
  cursor.pos = pos;
  skipBlanks(cursor);
  return true;
}

// Whether a plain decimal as scanPlainDecimal reads one starts at p and ends
// at a delimiter, without its value: the same digits, points and limits.
// Returns where it ends, or nullptr.
char const* skipPlainDecimal(char const* p, char const* last) {
  if (p < last && *p == '-') ++p;
  int significant = 0, fraction = 0;
  bool digit = false, point = false, nonzero = false;
  for (; p < last; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      digit = true;
      nonzero = nonzero || c != '0';
      if (nonzero && ++significant > 15) return nullptr;
      if (point && ++fraction > 22) return nullptr;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  return digit ? p : nullptr;
}

// Where the common length at p (a digit) ends: digits[.digits] of at most
// 15 digits in all, which no limit of scanPlainDecimal stops, found in the
// 16 bytes from p (all readable); nullptr when they hold no such end.
inline char const* shortDecimalEnd(char const* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
  const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
  const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(digit)) & 0xFFFFu;
  if (other == 0) return nullptr;
  const int whole = __builtin_ctz(other);
  if (p[whole] != '.') return p + whole;
  const unsigned after = other & ~((2u << whole) - 1);
  if (after == 0) return nullptr;
  return p + __builtin_ctz(after);
#else
  int k = 0;
  while (k < 16 && p[k] >= '0' && p[k] <= '9') ++k;
  if (k == 16) return nullptr;
  if (p[k] != '.') return p + k;
  int j = k + 1;
  while (j < 16 && p[j] >= '0' && p[j] <= '9') ++j;
  return j < 16 ? p + j : nullptr;
#endif
}

// Passes over ":number" if present as readLength reads it, converting only
// what is not a plain decimal (so that the same text is refused with the
// same message); returns whether a length was there.
bool skipLength(TextCursor& cursor) {
  if (cursor.peek() != ':') return false;
  const std::size_t colon = cursor.pos;
  ++cursor.pos;
  skipBlanks(cursor);
  char const* const text = cursor.begin;
  char const* const last = text + cursor.size;
  char const* p = text + cursor.pos;
  if (p < last && *p == '+') ++p;
  char const* end = nullptr;
  if (last - p >= 17 && *p >= '0' && *p <= '9') end = shortDecimalEnd(p);
  if (end == nullptr)
    end = p < last && *p == '-' && p != text + cursor.pos ? nullptr : skipPlainDecimal(p, last);
  if (end != nullptr && (end == last || !isLabelByte(*end))) {
    cursor.pos = static_cast<std::size_t>(end - text);
    skipBlanks(cursor);
    return true;
  }
  cursor.pos = colon;
  double value;
  return readLength(cursor, value);
}

// In a NEXUS TREE command, an END right after the root would pass as the
// root's label when the tree's ';' is missing: it is refused.
void refuseEndAsRootLabel(TextCursor const& cursor, LastRun const& run) {
  char const* first = cursor.begin + run.start;
  char const* last = first + run.size;
  if (run.size == 0 || cursor.peek() != ';' || cursor.atEnd()) return;
  if (sameWordIgnoringCase(first, last, "end") ||
      sameWordIgnoringCase(first, last, "endblock")) {
    failAtLabel(cursor, run.start, "';' ending the tree", std::string_view(first, run.size));
  }
}

}  // namespace

void parseNewickTree(TextCursor& cursor, LabelPool& pool,
                     Translation const* translation, bool inNexus, ParsedTree& tree) {
  NewickWork work;
  parseNewickTree(cursor, pool, translation, inNexus, tree, work, true);
}

void parseNewickTree(TextCursor& cursor, LabelPool& pool,
                     Translation const* translation, bool inNexus, ParsedTree& tree,
                     NewickWork& work, bool lengths) {
  double const missing = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::int32_t>& open = work.open;  // inner nodes whose ')' is to come
  std::vector<std::int64_t>& rowOfInner = work.rowOfInner;  // row entering inner k, -1: root
  std::string& scratch = work.scratch;
  std::string& quoted = work.quoted;
  open.clear();
  rowOfInner.clear();
  LastRun lastRun;
  auto addRow = [&](std::int32_t child) {
    if (tree.parent.size() >= static_cast<std::size_t>(
                                   std::numeric_limits<std::int32_t>::max() - 1)) {
      failAt(cursor, cursor.pos, "a tree of fewer than 2^31 nodes");
    }
    tree.parent.push_back(open.back());
    tree.child.push_back(child);
    if (lengths) tree.length.push_back(missing);
  };
  // Sets the length of the edge `row` (-1: the root edge) if one follows.
  auto lengthOf = [&](std::int64_t row) {
    if (!lengths) {
      if (!skipLength(cursor)) return;
      tree.hasColon = true;
      tree.hasRootEdge = tree.hasRootEdge || row < 0;
      return;
    }
    double value;
    if (!readLength(cursor, value)) return;
    tree.hasColon = true;
    if (row < 0) {
      tree.hasRootEdge = true;
      tree.rootEdge = value;
    } else {
      tree.length[static_cast<std::size_t>(row)] = value;
    }
  };

  // Trees of one file are mostly of one size: the last one's sizes are the
  // guess, so the vectors grow once.
  if (tree.sizeHint > 0) {
    std::size_t rows = static_cast<std::size_t>(tree.sizeHint);
    tree.parent.reserve(rows);
    tree.child.reserve(rows);
    if (lengths) tree.length.reserve(rows);
    tree.tipLabel.reserve(rows / 2 + 1);
    tree.nodeLabel.reserve(rows / 2 + 1);
    rowOfInner.reserve(rows / 2 + 1);
  }
  skipBlanks(cursor);
  for (;;) {
    // A node begins here.
    cursor.work(1);
    skipBlanks(cursor);
    if (cursor.peek() == '(') {
      if (tree.nNode == std::numeric_limits<std::int32_t>::max()) {
        failAt(cursor, cursor.pos, "a tree of fewer than 2^31 nodes");
      }
      std::int32_t k = tree.nNode++;
      rowOfInner.push_back(open.empty() ? -1
                                        : static_cast<std::int64_t>(tree.parent.size()));
      if (!open.empty()) addRow(~k);
      tree.nodeLabel.push_back(1);
      open.push_back(k);
      ++cursor.pos;
      continue;
    }
    std::size_t labelStart = cursor.pos;
    std::string_view label = readLabelFast(cursor, scratch, quoted, lastRun);
    if (inNexus && open.empty()) refuseEndAsRootLabel(cursor, lastRun);
    char next = cursor.peek();
    if (label.empty() && (open.empty() || (next != ',' && next != ')' && next != ':'))) {
      failAt(cursor, labelStart, open.empty() ? "'(' or a tip label starting a tree"
                                              : "'(' or a tip label");
    }
    std::int32_t id;
    if (translation) {
      id = translation->key.find(label);
      if (id == 0) {
        // A translated label standing for itself.
        std::int32_t known = pool.index.find(label);
        if (known == 0 || static_cast<std::size_t>(known) >= translation->isValue.size() ||
            !translation->isValue[static_cast<std::size_t>(known)]) {
          failAtLabel(cursor, labelStart, "a key of the TRANSLATE table", label);
        }
        id = known;
      }
    } else {
      id = label.data() == scratch.data() ? pool.internOwned(scratch)
                                          : pool.intern(label);
    }
    std::int32_t tip = tree.nTip++;
    tree.tipLabel.push_back(id);
    if (!open.empty()) addRow(tip);
    lengthOf(open.empty() ? -1 : static_cast<std::int64_t>(tree.parent.size()) - 1);

    // After a node: close parentheses until a ',' opens the next sibling.
    for (;;) {
      skipBlanks(cursor);
      if (open.empty()) {
        if (cursor.peek() != ';') failAt(cursor, cursor.pos, "';' ending the tree");
        ++cursor.pos;
        return;
      }
      char c = cursor.peek();
      if (c == ',') {
        ++cursor.pos;
        break;
      }
      if (c != ')') failAt(cursor, cursor.pos, "',' or ')'");
      ++cursor.pos;
      skipBlanks(cursor);
      std::int32_t k = open.back();
      open.pop_back();
      std::string_view nodeLabel = readLabelFast(cursor, scratch, quoted, lastRun);
      if (inNexus && open.empty()) refuseEndAsRootLabel(cursor, lastRun);
      if (!nodeLabel.empty()) {
        tree.nodeLabel[static_cast<std::size_t>(k)] =
            nodeLabel.data() == scratch.data() ? pool.internOwned(scratch)
                                               : pool.intern(nodeLabel);
        tree.hasNodeLabel = true;
      }
      lengthOf(rowOfInner[static_cast<std::size_t>(k)]);
    }
  }
}

void skipTreeText(TextCursor& cursor) {
  std::string quoted;
  for (;;) {
    skipBlanks(cursor);
    if (cursor.atEnd()) failAt(cursor, cursor.pos, "';' ending the tree");
    char c = cursor.peek();
    if (c == '\'' || c == '"') {
      readQuoted(cursor, quoted);
    } else {
      ++cursor.pos;
      if (c == ';') return;
    }
  }
}

}  // namespace treefile
