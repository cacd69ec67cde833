// NEXUS files: the TREES blocks' TRANSLATE tables and TREE commands; every
// other block and command is passed over command by command, so quoted
// words and comments holding ';' do not end them early.
#include "treefile/tree_text.h"

#include <cctype>

namespace treefile {

namespace {

// True for bytes that can stand in an unquoted word. "a=b" gives the word "a" and leaves the
// cursor on '='. '*', '(' and ':' count as word bytes too, which matters to readTreesBlock.
bool isWordByte(char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '\f': case '\v':
    case '[': case ']': case ';': case '=': case ',': case '\'': case '"':
    case '\0':
      return false;
    default:
      return true;
  }
}

// Case is folded on the side of `word` alone, so `upper` must be given in capitals. Both lengths
// count: "EN" fails against "END" when the word runs out, and "ENDBLOCK" fails because i stops at
// 3 while the word has 8 bytes.
bool sameWord(std::string_view word, char const* upper) {
  std::size_t i = 0;
  for (; upper[i] != '\0'; ++i) {
    if (i >= word.size() ||
        std::toupper(static_cast<unsigned char>(word[i])) != upper[i]) {
      return false;
    }
  }
  return i == word.size();
}

// A word or a quoted token at the cursor (after blanks); empty when the
// next byte is punctuation or the text ends. `quoted` tells which.
std::string_view readWord(TextCursor& cursor, std::string& scratch,
                          bool& quoted) {
  skipBlanks(cursor);
  quoted = false;
  char c = cursor.peek();
  // peek() gives '\0' both at the end and on a NUL byte, so only atEnd() tells the two apart.
  if (cursor.atEnd()) return std::string_view();
  if (c == '\'' || c == '"') {
    readQuoted(cursor, scratch);
    quoted = true;
    // This view lies in `scratch` and holds only until the next quoted token is read into the same
    // string. The unquoted word returned below points into the text instead and needs no such
    // care.
    return scratch;
  }
  std::size_t start = cursor.pos;
  while (cursor.pos < cursor.size && isWordByte(cursor.begin[cursor.pos])) {
    ++cursor.pos;
  }
  return std::string_view(cursor.begin + start, cursor.pos - start);
}

void expectByte(TextCursor& cursor, char c, char const* expected) {
  skipBlanks(cursor);
  if (cursor.peek() != c || cursor.atEnd()) failAt(cursor, cursor.pos, expected);
  ++cursor.pos;
}

// Starts after the word TRANSLATE and reads through the ';'. With only the empty label (id 1) in
// the pool, "1 Homo, 2 Pan;" interns ids 2 and 3, so `key` maps "1" to 2 and "2" to 3, and
// `values` is {2, 3}.
void readTranslation(TextCursor& cursor, TreeFileContent& content,
                     Translation& table) {
  std::string scratch;
  bool quoted;
  skipBlanks(cursor);
  // "TRANSLATE;" is an empty table, not an error; `isValue` then stays empty as well.
  if (cursor.peek() == ';' && !cursor.atEnd()) {
    ++cursor.pos;
    return;
  }
  for (;;) {
    skipBlanks(cursor);
    std::size_t keyStart = cursor.pos;
    std::string_view key = readWord(cursor, scratch, quoted);
    if (key.empty() && !quoted) failAt(cursor, keyStart, "a key of the TRANSLATE table");
    if (quoted) {
      // The key must be copied before the label is read, since a quoted label overwrites
      // `scratch`. Adding to the end of a deque does not move the strings already there, so the
      // views stored for earlier keys stay good.
      table.ownedKeys.push_back(scratch);
      key = table.ownedKeys.back();
    }
    skipBlanks(cursor);
    std::size_t labelStart = cursor.pos;
    std::string_view label = readWord(cursor, scratch, quoted);
    if (label.empty() && !quoted) {
      failAt(cursor, labelStart, "a tip label after the TRANSLATE key");
    }
    // A quoted label lives in `scratch` and has to be copied into the pool; an unquoted one can
    // stay a view into the text.
    std::int32_t id = quoted ? content.pool.internOwned(scratch)
                             : content.pool.intern(label);
    // Keys must be distinct, but two keys may name one label. `values` then holds that id twice,
    // and sameTipsAs turns the table down as a tip order.
    if (!table.key.insert(key, id)) {
      failAtLabel(cursor, keyStart, "a key not already in the TRANSLATE table", key);
    }
    table.values.push_back(id);
    skipBlanks(cursor);
    char c = cursor.peek();
    if (!cursor.atEnd() && c == ',') {
      // Another key must follow the comma, so "1 Homo, ;" fails at the ';'.
      ++cursor.pos;
      continue;
    }
    if (!cursor.atEnd() && c == ';') {
      ++cursor.pos;
      break;
    }
    failAt(cursor, cursor.pos, "',' or ';' in the TRANSLATE table");
  }
  // Sized by the labels known now. Labels first met later get ids past the end of `isValue`, so an
  // id has to be checked against its size before indexing.
  table.isValue.assign(content.pool.labels.size(), 0);
  for (std::int32_t id : table.values) table.isValue[static_cast<std::size_t>(id)] = 1;
}

// Passes over the rest of a command through its ';'.
void skipCommand(TextCursor& cursor, std::size_t blockStart) {
  std::string scratch;
  for (;;) {
    skipBlanks(cursor);
    if (cursor.atEnd()) {
      failAt(cursor, cursor.pos,
             "';' and 'END;' closing the block begun at " +
                 lineColumn(cursor, blockStart));
    }
    char c = cursor.peek();
    if (c == '\'' || c == '"') {
      // A quote opens a quoted token even in the middle of a word, and readQuoted fails if it is
      // never closed.
      readQuoted(cursor, scratch);
    } else {
      ++cursor.pos;
      if (c == ';') return;
    }
  }
}

// Reads one TREES block after its "BEGIN TREES;". Returns false once the
// limit is reached, so nothing more is read.
bool readTreesBlock(TextCursor& cursor, std::int64_t skip, std::int64_t limit,
                    std::int64_t& seen, TreeFileContent& content) {
  std::string scratch;
  bool quoted;
  Translation const* translation = nullptr;
  for (;;) {
    skipBlanks(cursor);
    // A TREES block still being written (a running chain) ends with the text.
    if (cursor.atEnd()) return true;
    std::size_t start = cursor.pos;
    std::string_view command = readWord(cursor, scratch, quoted);
    if (command.empty()) {
      if (cursor.peek() == ';' && !quoted) {
        ++cursor.pos;
        continue;
      }
      failAt(cursor, start, "a command of the TREES block");
    }
    if (!quoted && (sameWord(command, "END") || sameWord(command, "ENDBLOCK"))) {
      expectByte(cursor, ';', "';' after END");
      return true;
    }
    if (!quoted && sameWord(command, "TRANSLATE")) {
      content.translations.emplace_back();
      readTranslation(cursor, content, content.translations.back());
      translation = &content.translations.back();
      continue;
    }
    if (quoted || !(sameWord(command, "TREE") || sameWord(command, "UTREE"))) {
      skipCommand(cursor, start);
      continue;
    }
    skipBlanks(cursor);
    if (cursor.peek() == '*' && !cursor.atEnd()) ++cursor.pos;
    std::size_t nameStart = cursor.pos;
    std::string_view name = readWord(cursor, scratch, quoted);
    if (name.empty() && !quoted) failAt(cursor, nameStart, "the name of the tree");
    std::string treeName(name);
    expectByte(cursor, '=', "'=' after the tree name");
    if (seen < skip) {
      skipTreeText(cursor);
      ++seen;
      continue;
    }
    if (static_cast<std::int64_t>(content.trees.size()) >= limit) return false;
    std::int64_t hint = content.trees.empty()
                            ? 0
                            : static_cast<std::int64_t>(content.trees.back().parent.size());
    content.trees.emplace_back();
    ParsedTree& tree = content.trees.back();
    tree.sizeHint = hint;
    tree.name = std::move(treeName);
    tree.translation = translation;
    parseNewickTree(cursor, content.pool, translation, true, tree);
    ++seen;
  }
}

}  // namespace

TreeCount readNexusTrees(TextCursor& cursor, std::int64_t skip, std::int64_t limit,
                         TreeFileContent& content) {
  std::string scratch;
  bool quoted;
  TreeCount count;
  bool sawTreesBlock = false;
  for (;;) {
    skipBlanks(cursor);
    if (cursor.atEnd()) break;
    std::size_t start = cursor.pos;
    std::string_view word = readWord(cursor, scratch, quoted);
    if (quoted || !sameWord(word, "BEGIN")) {
      if (word.empty() && !quoted) failAt(cursor, start, "'BEGIN' opening a block");
      skipCommand(cursor, start);  // a command outside any block
      continue;
    }
    std::size_t nameStart = cursor.pos;
    std::string_view block = readWord(cursor, scratch, quoted);
    if (block.empty() && !quoted) failAt(cursor, nameStart, "the name of the block");
    bool trees = !quoted && sameWord(block, "TREES");
    expectByte(cursor, ';', "';' after the block name");
    if (trees) {
      sawTreesBlock = true;
      if (!readTreesBlock(cursor, skip, limit, count.seen, content)) return count;
      continue;
    }
    for (;;) {
      skipBlanks(cursor);
      if (cursor.atEnd()) {
        failAt(cursor, cursor.pos,
               "'END;' closing the block begun at " + lineColumn(cursor, start));
      }
      std::size_t commandStart = cursor.pos;
      std::string_view command = readWord(cursor, scratch, quoted);
      if (!quoted && (sameWord(command, "END") || sameWord(command, "ENDBLOCK"))) {
        expectByte(cursor, ';', "';' after END");
        break;
      }
      if (command.empty() && !quoted && cursor.peek() == ';') {
        ++cursor.pos;
        continue;
      }
      cursor.pos = commandStart;
      skipCommand(cursor, start);
    }
  }
  if (!sawTreesBlock) failAt(cursor, cursor.size, "a TREES block");
  count.reachedEnd = true;
  return count;
}

}  // namespace treefile
