// Reading Newick and NEXUS tree files into edge matrices numbered as ape
// numbers them: tips 1..nTip in order of appearance, inner nodes in
// preorder from nTip + 1 at the root, one edge row per non-root node in
// the order the nodes open in the text.
#ifndef PALVETRA_TREEFILE_TREE_TEXT_H
#define PALVETRA_TREEFILE_TREE_TEXT_H

#include <Rcpp.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "entry/interrupt_poll.h"

// The whole file's text (raw bytes), the number of trees to pass over
// first, the most trees to return (Inf: all) and a burn-in: 0, a count of
// trees (1 or more) or a fraction in (0, 1) of the file's trees, passed
// over after `skip`. Returns the list R turns into a multiPhylo, see
// tree_text.cpp.
Rcpp::List readTreeTextCpp(Rcpp::RawVector text, double skip, double maxTrees,
                           double burnin);

// The bytes of the file at `path` (a native path), read once: a named pipe
// as its writer sends them.
Rcpp::RawVector readFileBytesCpp(Rcpp::CharacterVector path);

namespace treefile {

// A file open for reading, closed with the value; `size` is a regular
// file's size when opened, 0 for a pipe or a device.
struct OpenFile {
  int fd = -1;
  std::FILE* stream = nullptr;  // where there are no descriptors
  bool regular = false;
  std::size_t size = 0;

  OpenFile() = default;
  OpenFile(OpenFile const&) = delete;
  OpenFile& operator=(OpenFile const&) = delete;
  ~OpenFile();
};

// Opens `path` (a native path) without waiting for a pipe's writer; a
// missing file, a directory or a refusal is an error saying which.
void openFile(char const* path, OpenFile& file);
// Whether `path` names something other than a regular file (a pipe, a
// device), whose bytes can be read only once; false when it cannot be
// looked at, so that opening it reports why.
bool readsOnce(char const* path);
// Reads up to `n` bytes into `to`, fewer only where the file ends; a pipe
// is waited on with polls for Ctrl-C.
std::size_t readBytes(OpenFile& file, char* to, std::size_t n, entry::InterruptPoll& poll);
// Everything left to the end of the file.
std::vector<char> readRest(OpenFile& file, entry::InterruptPoll& poll);

// How a file's bytes are compressed, told by their first bytes.
enum class Compression { none, gzip, bzip2, xz };
Compression compressionOf(char const* data, std::size_t size);
// The text of compressed bytes; a corrupt or truncated stream is an error
// saying which.
std::vector<char> decompressText(char const* data, std::size_t size, Compression kind,
                                 entry::InterruptPoll& poll);

// The text being read, with the reading position. Every access checks the
// position against the end, so a truncated file never reads past it. A
// cursor over a piece of a longer text knows where the piece starts
// (`line0`, `column0`: the line and column of begin[0]), so that messages
// place their offsets in the whole text; one read off R's thread has
// `pollsR` clear and never asks R for an interrupt.
struct TextCursor {
  char const* begin = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  entry::InterruptPoll poll;
  bool pollsR = true;
  std::int64_t line0 = 1;
  std::int64_t column0 = 1;

  void work(std::int64_t units) {
    if (pollsR) poll.add(units);
  }

  bool atEnd() const { return pos >= size; }
  char peek() const { return pos < size ? begin[pos] : '\0'; }
};

// Ends the read with "readTreeTextCpp: line L, column C: expected
// <expected>, found <what is at offset>".
[[noreturn]] void failAt(TextCursor const& cursor, std::size_t offset,
                         std::string const& expected);
// The same with a label or word shown as what was found.
[[noreturn]] void failAtLabel(TextCursor const& cursor, std::size_t offset,
                              std::string const& expected,
                              std::string_view label);
// "line L, column C" of a text offset (columns in bytes, both from 1).
std::string lineColumn(TextCursor const& cursor, std::size_t offset);

// Skips blanks and [...] comments (nested ones too). Most calls meet a
// visible byte at once, so that test is inline.
void skipBlanksAndComments(TextCursor& cursor);
inline void skipBlanks(TextCursor& cursor) {
  if (cursor.pos < cursor.size) {
    unsigned char c = static_cast<unsigned char>(cursor.begin[cursor.pos]);
    if (c > ' ' && c != '[') return;
  }
  skipBlanksAndComments(cursor);
}

// Reads a quoted label ('...' or "...", the quote doubled inside stands for
// itself) starting at the opening quote; returns it unescaped in `out`.
void readQuoted(TextCursor& cursor, std::string& out);

// Strings (views that outlive the table) mapped to ids, with open
// addressing: the slots hold entry numbers + 1 (0: empty) and every entry
// keeps its hash, so a probe touches the text only on a full hash match.
struct StringTable {
  std::vector<std::string_view> keys;
  std::vector<std::uint64_t> hashes;
  std::vector<std::int32_t> values;
  std::vector<std::int32_t> slots;

  // The id stored for `key`, or 0.
  std::int32_t find(std::string_view key) const;
  // Stores `key` -> `value` unless `key` is there; returns whether it was new.
  bool insert(std::string_view key, std::int32_t value);
};

// Distinct labels, numbered from 1 in order of first sight; 1 is the empty
// label. Views point into the text or into `owned` (unescaped quotes).
struct LabelPool {
  StringTable index;
  std::vector<std::string_view> labels;
  std::deque<std::string> owned;

  LabelPool();
  std::int32_t intern(std::string_view label);
  std::int32_t internOwned(std::string const& label);
};

// Key -> label table of a NEXUS TRANSLATE command. `values` lists the
// labels in table order.
struct Translation {
  StringTable key;
  std::deque<std::string> ownedKeys;  // quoted keys, unescaped
  std::vector<std::int32_t> values;
  std::vector<char> isValue;  // by label id: the label is a translated one
};

// One tree as read, before numbering. Edge row r joins inner node
// parent[r] (0-based, in order of '(') to child[r]: a tip index t >= 0
// (order of appearance) or an inner node k stored as ~k.
struct ParsedTree {
  std::int32_t nTip = 0;
  std::int32_t nNode = 0;
  std::vector<std::int32_t> parent;
  std::vector<std::int32_t> child;
  std::vector<double> length;           // per edge row, NaN where absent
  std::vector<std::int32_t> tipLabel;   // label id per tip
  std::vector<std::int32_t> nodeLabel;  // label id per inner node, 1 = none
  bool hasColon = false;                // some length given, the root's too
  bool hasRootEdge = false;
  bool hasNodeLabel = false;
  double rootEdge = 0;
  std::string name;
  Translation const* translation = nullptr;
  std::int64_t sizeHint = 0;  // rows expected, from the tree before
};

// Reads one Newick tree from the cursor through its ';'. `translation`
// maps tip names when not null; `inNexus`: the tree is a NEXUS TREE
// command's, which an END may follow.
void parseNewickTree(TextCursor& cursor, LabelPool& pool,
                     Translation const* translation, bool inNexus, ParsedTree& tree);

// Work space of the parser, kept from one tree to the next.
struct NewickWork {
  std::vector<std::int32_t> open;
  std::vector<std::int64_t> rowOfInner;
  std::string scratch, quoted;
};

// The same with kept work space; without `lengths` the lengths are checked
// as text (accepted and refused alike) but not converted, `tree.length` and
// `tree.rootEdge` stay unset, and `hasColon` and `hasRootEdge` are set as
// before.
void parseNewickTree(TextCursor& cursor, LabelPool& pool,
                     Translation const* translation, bool inNexus, ParsedTree& tree,
                     NewickWork& work, bool lengths);

// Passes over one tree through its ';' without building it.
void skipTreeText(TextCursor& cursor);

// What a file holds, trees chosen by skip and limit.
struct TreeFileContent {
  std::vector<ParsedTree> trees;
  std::deque<Translation> translations;
  LabelPool pool;
};

// How far a pass over a file's trees went.
struct TreeCount {
  std::int64_t seen = 0;    // trees passed over or read
  bool reachedEnd = false;  // the text ended (rather than the limit)
};

// NEXUS: the trees of every TREES block, after the "#NEXUS" token.
TreeCount readNexusTrees(TextCursor& cursor, std::int64_t skip, std::int64_t limit,
                         TreeFileContent& content);

// Pieces of the NEXUS reader that the sample reader shares.
// Whether `word` is `upper` in any case.
bool sameWord(std::string_view word, char const* upper);
// A word or a quoted token at the cursor (after blanks); empty when the
// next byte is punctuation or the text ends. `quoted` tells which.
std::string_view readWord(TextCursor& cursor, std::string& scratch, bool& quoted);
// The byte `c` after blanks, or an error saying `expected`.
void expectByte(TextCursor& cursor, char c, char const* expected);
// A TRANSLATE command's table, after the word TRANSLATE, through its ';'.
void readTranslation(TextCursor& cursor, LabelPool& pool, Translation& table);

}  // namespace treefile

#endif
