// A tree file's text read block by block: a plain file straight from the
// descriptor, a gzip, bzip2 or xz file decoded as it is read, so that a file
// of any size costs one block of memory. The streams, their order and the
// errors are those of the whole-file reader (compressed_text.cpp).
#ifndef PALVETRA_TREEFILE_TEXT_BLOCKS_H
#define PALVETRA_TREEFILE_TEXT_BLOCKS_H

#include <cstddef>
#include <memory>
#include <vector>

#include "entry/interrupt_poll.h"
#include "treefile/tree_text.h"

namespace treefile {

struct BlockDecoder;

struct TextBlocks {
  OpenFile file;
  Compression kind = Compression::none;
  std::unique_ptr<BlockDecoder> decoder;
  // Plain text read ahead while telling the compression, handed out first.
  std::vector<char> head;
  std::size_t headPos = 0;
  bool ended = false;
  entry::InterruptPoll poll;

  TextBlocks();
  TextBlocks(TextBlocks const&) = delete;
  TextBlocks& operator=(TextBlocks const&) = delete;
  ~TextBlocks();
};

// Opens the file at `path` (a native path) and tells its compression from
// its first bytes; errors as readFileBytesCpp's ("readFileBytesCpp: no such
// file", ...). On R's thread.
void openTextBlocks(char const* path, TextBlocks& blocks);

// Puts up to `n` bytes of text at `to`; fewer only at the end of the text,
// 0 once it has ended. A damaged or cut compressed stream is an error as the
// whole-file reader words it ("readTreeTextCpp: the gzip data ends early:
// the file is truncated"). On R's thread; polls for Ctrl-C.
std::size_t readTextBlock(TextBlocks& blocks, char* to, std::size_t n);

}  // namespace treefile

#endif
