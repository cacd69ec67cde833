// Block-by-block decoding. The compressed bytes are read in windows of
// kInputBytes; after a stream ends, the bytes that follow are looked at to
// see whether another stream begins (as `cat a.gz b.gz` writes them), and
// anything else after the last stream is passed over, as gzip passes over it.
#include "treefile/text_blocks.h"

#include "treefile/compression_streams.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace treefile {

namespace {

constexpr std::size_t kInputBytes = std::size_t{1} << 20;

}  // namespace

// The compressed bytes read so far and not yet decoded, input[next, next +
// avail), and the stream being decoded.
struct BlockDecoder {
  std::vector<char> input;
  std::size_t next = 0, avail = 0;
  bool inputEnded = false;
  bool finished = false;
  std::optional<ZlibStream> gzip;
  std::optional<Bzip2Stream> bzip2;
  std::optional<XzStream> xz;
};

namespace {

// Reads compressed bytes after those not yet decoded, moving these to the
// front.
void readInput(TextBlocks& blocks) {
  BlockDecoder& d = *blocks.decoder;
  if (d.inputEnded) return;
  if (d.next > 0) {
    std::memmove(d.input.data(), d.input.data() + d.next, d.avail);
    d.next = 0;
  }
  const std::size_t want = d.input.size() - d.avail;
  const std::size_t got = readBytes(blocks.file, d.input.data() + d.avail, want, blocks.poll);
  d.avail += got;
  if (got < want) d.inputEnded = true;
}

// Whether at least k compressed bytes remain (reading more if need be).
bool lookAhead(TextBlocks& blocks, std::size_t k) {
  BlockDecoder& d = *blocks.decoder;
  if (d.avail < k) readInput(blocks);
  return d.avail >= k;
}

bool nextStreamBegins(TextBlocks& blocks, char const* magic, std::size_t k) {
  BlockDecoder& d = *blocks.decoder;
  return lookAhead(blocks, k) && std::equal(magic, magic + k, d.input.data() + d.next);
}

std::size_t inflateGzip(TextBlocks& blocks, char* to, std::size_t n) {
  BlockDecoder& d = *blocks.decoder;
  z_stream& z = d.gzip->s;
  const std::size_t inGiven = std::min(d.avail, kWindow);
  const std::size_t outGiven = std::min(n, kWindow);
  z.next_in = reinterpret_cast<Bytef*>(d.input.data() + d.next);
  z.avail_in = static_cast<uInt>(inGiven);
  z.next_out = reinterpret_cast<Bytef*>(to);
  z.avail_out = static_cast<uInt>(outGiven);
  const int rc = inflate(&z, Z_NO_FLUSH);
  const std::size_t used = inGiven - z.avail_in;
  d.next += used;
  d.avail -= used;
  const std::size_t produced = outGiven - z.avail_out;
  if (rc == Z_STREAM_END) {
    if (nextStreamBegins(blocks, kGzipMagic, 2)) {
      if (inflateReset(&z) != Z_OK) throw std::bad_alloc();
    } else {
      d.finished = true;
    }
  } else if (rc == Z_BUF_ERROR) {
    if (d.avail == 0 && d.inputEnded) failTruncated("gzip");
  } else if (rc == Z_MEM_ERROR) {
    throw std::bad_alloc();
  } else if (rc != Z_OK) {
    failCorrupt("gzip", z.msg);
  }
  return produced;
}

std::size_t inflateBzip2(TextBlocks& blocks, char* to, std::size_t n) {
  BlockDecoder& d = *blocks.decoder;
  bz_stream& s = d.bzip2->s;
  const std::size_t inGiven = std::min(d.avail, kWindow);
  const std::size_t outGiven = std::min(n, kWindow);
  s.next_in = d.input.data() + d.next;
  s.avail_in = static_cast<unsigned int>(inGiven);
  s.next_out = to;
  s.avail_out = static_cast<unsigned int>(outGiven);
  const int rc = BZ2_bzDecompress(&s);
  const std::size_t used = inGiven - s.avail_in;
  d.next += used;
  d.avail -= used;
  const std::size_t produced = outGiven - s.avail_out;
  if (rc == BZ_STREAM_END) {
    // A stream after the first gets a new decoder: bzip2's cannot be reset.
    if (nextStreamBegins(blocks, kBzip2Magic, 3)) {
      d.bzip2.reset();
      d.bzip2.emplace();
    } else {
      d.finished = true;
    }
  } else if (rc == BZ_OK) {
    // All input given and nothing more comes out: the stream is cut short.
    if (d.avail == 0 && d.inputEnded && produced == 0) failTruncated("bzip2");
  } else if (rc == BZ_MEM_ERROR) {
    throw std::bad_alloc();
  } else {
    failCorrupt("bzip2", nullptr);
  }
  return produced;
}

std::size_t inflateXz(TextBlocks& blocks, char* to, std::size_t n) {
  BlockDecoder& d = *blocks.decoder;
  lzma_stream& s = d.xz->s;
  const std::size_t inGiven = std::min(d.avail, kWindow);
  s.next_in = reinterpret_cast<uint8_t const*>(d.input.data() + d.next);
  s.avail_in = inGiven;
  s.next_out = reinterpret_cast<uint8_t*>(to);
  s.avail_out = n;
  const lzma_action action = d.inputEnded && inGiven == d.avail ? LZMA_FINISH : LZMA_RUN;
  const lzma_ret rc = lzma_code(&s, action);
  const std::size_t used = inGiven - s.avail_in;
  d.next += used;
  d.avail -= used;
  const std::size_t produced = n - s.avail_out;
  if (rc == LZMA_STREAM_END) {
    // Streams may be padded with zero bytes.
    while (lookAhead(blocks, 1) && d.input[d.next] == '\0') {
      ++d.next;
      --d.avail;
    }
    if (nextStreamBegins(blocks, kXzMagic, 6)) {
      d.xz.reset();
      d.xz.emplace();
    } else {
      d.finished = true;
    }
  } else if (rc == LZMA_BUF_ERROR) {
    failTruncated("xz");
  } else if (rc == LZMA_MEM_ERROR) {
    throw std::bad_alloc();
  } else if (rc != LZMA_OK) {
    failCorrupt("xz", xzProblem(rc));
  }
  return produced;
}

}  // namespace

TextBlocks::TextBlocks() = default;
TextBlocks::~TextBlocks() = default;

void openTextBlocks(char const* path, TextBlocks& blocks) {
  openFile(path, blocks.file);
  blocks.head.resize(6);
  blocks.head.resize(readBytes(blocks.file, blocks.head.data(), 6, blocks.poll));
  blocks.kind = compressionOf(blocks.head.data(), blocks.head.size());
  if (blocks.kind == Compression::none) return;
  blocks.decoder = std::make_unique<BlockDecoder>();
  BlockDecoder& d = *blocks.decoder;
  d.input.resize(kInputBytes);
  std::copy(blocks.head.begin(), blocks.head.end(), d.input.begin());
  d.avail = blocks.head.size();
  blocks.head.clear();
  switch (blocks.kind) {
    case Compression::gzip: d.gzip.emplace(); break;
    case Compression::bzip2: d.bzip2.emplace(); break;
    case Compression::xz: d.xz.emplace(); break;
    case Compression::none: break;
  }
}

std::size_t readTextBlock(TextBlocks& blocks, char* to, std::size_t n) {
  if (blocks.ended || n == 0) return 0;
  std::size_t done = 0;
  if (!blocks.decoder) {
    const std::size_t fromHead = std::min(n, blocks.head.size() - blocks.headPos);
    std::copy_n(blocks.head.data() + blocks.headPos, fromHead, to);
    blocks.headPos += fromHead;
    done = fromHead;
    if (done < n) done += readBytes(blocks.file, to + done, n - done, blocks.poll);
    if (done < n) blocks.ended = true;
    return done;
  }
  BlockDecoder& d = *blocks.decoder;
  while (done < n && !d.finished) {
    if (d.avail == 0) readInput(blocks);
    std::size_t produced = 0;
    switch (blocks.kind) {
      case Compression::gzip: produced = inflateGzip(blocks, to + done, n - done); break;
      case Compression::bzip2: produced = inflateBzip2(blocks, to + done, n - done); break;
      case Compression::xz: produced = inflateXz(blocks, to + done, n - done); break;
      case Compression::none: break;
    }
    done += produced;
    blocks.poll.add(static_cast<std::int64_t>(produced));
  }
  if (d.finished && done < n) blocks.ended = true;
  return done;
}

}  // namespace treefile
