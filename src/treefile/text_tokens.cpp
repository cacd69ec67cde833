// Blanks, comments, quoted labels, the label pool and the error message
// shared by the Newick and NEXUS readers.
#include "treefile/tree_text.h"

#include <cstdio>
#include <cstring>

namespace treefile {

namespace {

std::string describeByte(char c);
bool isBlank(char c);

}  // namespace

std::string lineColumn(TextCursor const& cursor, std::size_t offset) {
  if (offset > cursor.size) offset = cursor.size;
  std::int64_t line = cursor.line0;
  std::size_t lineStart = 0;
  bool newline = false;
  for (std::size_t i = 0; i < offset; ++i) {
    if (cursor.begin[i] == '\n') {
      ++line;
      lineStart = i + 1;
      newline = true;
    }
  }
  const std::int64_t column = newline ? static_cast<std::int64_t>(offset - lineStart) + 1
                                      : cursor.column0 + static_cast<std::int64_t>(offset);
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

namespace {

// Control bytes are named in hex, a tab as "byte 0x09", so that the message stays readable.
std::string describeByte(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (c == '\n') return "the end of the line";
  if (u < 32 || u == 127) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02X", u);
    return buf;
  }
  return std::string("'") + c + "'";
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}

}  // namespace

void failAt(TextCursor const& cursor, std::size_t offset,
            std::string const& expected) {
  bool atEnd = offset >= cursor.size;
  std::string found = atEnd ? "the end of the text" : describeByte(cursor.begin[offset]);
  // The end of the text is placed after its last visible byte, where the
  // reader sees it end, not on the empty line a final newline opens.
  if (atEnd) {
    offset = cursor.size;
    while (offset > 0 && isBlank(cursor.begin[offset - 1])) --offset;
  }
  // Rcpp::stop throws a C++ exception, so the containers of the callers are released on the way
  // out.
  Rcpp::stop("readTreeTextCpp: %s: expected %s, found %s",
             lineColumn(cursor, offset), expected, found);
}

void failAtLabel(TextCursor const& cursor, std::size_t offset,
                 std::string const& expected, std::string_view label) {
  Rcpp::stop("readTreeTextCpp: %s: expected %s, found '%s'",
             lineColumn(cursor, offset), expected, std::string(label));
}

// May return without moving: skipBlanks also sends control bytes such as NUL here, and those are
// not blanks. Callers cannot count on progress.
void skipBlanksAndComments(TextCursor& cursor) {
  char const* text = cursor.begin;
  std::size_t pos = cursor.pos;
  std::size_t const size = cursor.size;
  while (pos < size) {
    char c = text[pos];
    if (isBlank(c)) {
      ++pos;
    } else if (c == '[') {
      std::size_t opened = pos;
      std::int64_t depth = 1;
      ++pos;
      // "[a[b]c]" takes the depth through 1, 2, 1, 0 and ends at the last ']'. Quotes have no
      // meaning inside a comment, so a bracket within them still counts.
      while (depth > 0) {
        if (pos >= size) {
          cursor.pos = pos;
          failAt(cursor, size,
                 "']' closing the comment begun at " +
                     lineColumn(cursor, opened));
        }
        if (text[pos] == '[') ++depth;
        else if (text[pos] == ']') --depth;
        ++pos;
      }
    } else {
      break;
    }
  }
  cursor.pos = pos;
}

// The cursor must stand on the opening quote, which is not checked. 'it''s' is gathered as the run
// "it", one quote and the run "s"; the other kind of quote is an ordinary byte. The cursor moves
// only once the closing quote is found.
void readQuoted(TextCursor& cursor, std::string& out) {
  char const quote = cursor.begin[cursor.pos];
  std::size_t const opened = cursor.pos;
  std::size_t pos = cursor.pos + 1;
  out.clear();
  for (;;) {
    std::size_t runStart = pos;
    while (pos < cursor.size && cursor.begin[pos] != quote && cursor.begin[pos] != '\0') {
      ++pos;
    }
    // A NUL byte counts as an unclosed quote, just as the end of the text does.
    if (pos >= cursor.size || cursor.begin[pos] == '\0') {
      failAt(cursor, pos,
             std::string("the quote ") + quote + " closing the label begun at " +
                 lineColumn(cursor, opened));
    }
    out.append(cursor.begin + runStart, pos - runStart);
    ++pos;
    if (pos < cursor.size && cursor.begin[pos] == quote) {
      out.push_back(quote);  // a doubled quote stands for one
      ++pos;
    } else {
      break;
    }
  }
  cursor.pos = pos;
}

namespace {

std::uint64_t hashBytes(std::string_view s) {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ s.size();
  std::size_t i = 0;
  std::size_t const n = s.size();
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 32;
  }
  // The last bytes one by one: labels are mostly short, and a copy of a
  // variable length would be a call.
  std::uint64_t w = 0;
  for (std::size_t k = n; k > i; --k)
    w = (w << 8) | static_cast<unsigned char>(s[k - 1]);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 29;
  return h;
}

// Equal texts; short ones compared inline.
inline bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() > 16) return a == b;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k]) return false;
  return true;
}

}  // namespace

std::int32_t StringTable::find(std::string_view key) const {
  if (slots.empty()) return 0;
  std::uint64_t h = hashBytes(key);
  std::size_t mask = slots.size() - 1;
  for (std::size_t at = static_cast<std::size_t>(h) & mask;; at = (at + 1) & mask) {
    std::int32_t entry = slots[at];
    if (entry == 0) return 0;
    std::size_t e = static_cast<std::size_t>(entry - 1);
    if (hashes[e] == h && sameText(keys[e], key)) return values[e];
  }
}

bool StringTable::insert(std::string_view key, std::int32_t value) {
  // At most half full, so probes stay short and always meet an empty slot.
  if (2 * (keys.size() + 1) > slots.size()) {
    std::size_t capacity = slots.empty() ? 64 : 2 * slots.size();
    slots.assign(capacity, 0);
    std::size_t mask = capacity - 1;
    for (std::size_t e = 0; e < keys.size(); ++e) {
      std::size_t at = static_cast<std::size_t>(hashes[e]) & mask;
      while (slots[at] != 0) at = (at + 1) & mask;
      slots[at] = static_cast<std::int32_t>(e + 1);
    }
  }
  std::uint64_t h = hashBytes(key);
  std::size_t mask = slots.size() - 1;
  std::size_t at = static_cast<std::size_t>(h) & mask;
  for (; slots[at] != 0; at = (at + 1) & mask) {
    std::size_t e = static_cast<std::size_t>(slots[at] - 1);
    if (hashes[e] == h && sameText(keys[e], key)) return false;
  }
  keys.push_back(key);
  hashes.push_back(h);
  values.push_back(value);
  slots[at] = static_cast<std::int32_t>(keys.size());
  return true;
}

// The unused first element lets labels[id] be read without a shift, and it makes the size 1 when
// the empty label is interned.
LabelPool::LabelPool() {
  labels.push_back(std::string_view());  // id 0: unused, ids count from 1
  intern(std::string_view());            // id 1: the empty label
}

// Stores the view, not the bytes, so the label's memory must outlive the pool. internOwned is for
// labels in a temporary string.
std::int32_t LabelPool::intern(std::string_view label) {
  std::int32_t found = index.find(label);
  if (found != 0) return found;
  std::int32_t id = static_cast<std::int32_t>(labels.size());
  labels.push_back(label);
  index.insert(label, id);
  return id;
}

// Looks first, so a known label is not copied: 'Homo' in quotes gets the id of a plain Homo. A new
// one is copied into `owned`, a deque, so later additions do not move the bytes its view points
// to.
std::int32_t LabelPool::internOwned(std::string const& label) {
  std::int32_t found = index.find(std::string_view(label));
  if (found != 0) return found;
  owned.push_back(label);
  return intern(std::string_view(owned.back()));
}

}  // namespace treefile
