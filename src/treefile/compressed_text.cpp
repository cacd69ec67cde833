// Text compressed by gzip, bzip2 or xz, decompressed in memory. A file may
// hold several streams one after another (as `cat a.gz b.gz` or pbzip2
// write them): all are read, and bytes after the last one that do not
// open another are passed over, as gzip passes over them. A stream cut
// short and a stream whose data or check is wrong are told apart.
#include "treefile/tree_text.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <new>
#include <optional>

namespace treefile {

namespace {

// The libraries count in unsigned int: input and output are handed over in
// windows of at most 1 GiB.
constexpr std::size_t kWindow = std::size_t{1} << 30;

// The decompressed bytes, grown by doubling.
struct Inflated {
  std::vector<char> bytes;
  std::size_t used = 0;

  // The free room after the bytes so far (never empty), at most a window.
  char* room(std::size_t& size) {
    if (used == bytes.size()) {
      bytes.resize(std::max<std::size_t>(std::size_t{1} << 16, 2 * bytes.size()));
    }
    size = std::min(bytes.size() - used, kWindow);
    return bytes.data() + used;
  }
};

// The compressed bytes not yet handed to the library.
struct Pending {
  char const* data;
  std::size_t size;
  std::size_t pos = 0;

  std::size_t next(char const*& window) {
    std::size_t n = std::min(size - pos, kWindow);
    window = data + pos;
    pos += n;
    return n;
  }
  // Takes back all but the last `rest` bytes handed over, for a new stream.
  void restartAt(std::size_t rest) { pos = size - rest; }
};

bool startsWith(char const* data, std::size_t size, char const* magic, std::size_t n) {
  return size >= n && std::equal(magic, magic + n, data);
}

char const kGzipMagic[] = "\x1f\x8b";
char const kBzip2Magic[] = "BZh";
char const kXzMagic[] = "\xfd" "7zXZ\0";

[[noreturn]] void failTruncated(char const* format) {
  Rcpp::stop("readTreeTextCpp: the %s data ends early: the file is truncated", format);
}

[[noreturn]] void failCorrupt(char const* format, char const* detail) {
  if (detail && *detail) {
    Rcpp::stop("readTreeTextCpp: the %s data is corrupt (%s)", format, detail);
  }
  Rcpp::stop("readTreeTextCpp: the %s data is corrupt", format);
}

struct ZlibStream {
  z_stream s{};
  ZlibStream() {
    if (inflateInit2(&s, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ZlibStream(ZlibStream const&) = delete;
  ZlibStream& operator=(ZlibStream const&) = delete;
  ~ZlibStream() { inflateEnd(&s); }
};

std::vector<char> inflateGzip(char const* data, std::size_t size, entry::InterruptPoll& poll) {
  Inflated out;
  Pending in{data, size};
  ZlibStream z;
  for (;;) {
    if (z.s.avail_in == 0) {
      char const* window;
      z.s.avail_in = static_cast<uInt>(in.next(window));
      z.s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(window));
    }
    std::size_t room;
    z.s.next_out = reinterpret_cast<Bytef*>(out.room(room));
    z.s.avail_out = static_cast<uInt>(room);
    int rc = inflate(&z.s, Z_NO_FLUSH);
    std::size_t produced = room - z.s.avail_out;
    out.used += produced;
    poll.add(static_cast<std::int64_t>(produced));
    if (rc == Z_STREAM_END) {
      std::size_t rest = z.s.avail_in + (in.size - in.pos);
      if (!startsWith(data + size - rest, rest, kGzipMagic, 2)) break;
      if (inflateReset(&z.s) != Z_OK) throw std::bad_alloc();
      continue;
    }
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR) {
      if (z.s.avail_in == 0 && in.pos == in.size) failTruncated("gzip");
      continue;
    }
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    failCorrupt("gzip", z.s.msg);
  }
  out.bytes.resize(out.used);
  return std::move(out.bytes);
}

struct Bzip2Stream {
  bz_stream s{};
  Bzip2Stream() {
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) throw std::bad_alloc();
  }
  Bzip2Stream(Bzip2Stream const&) = delete;
  Bzip2Stream& operator=(Bzip2Stream const&) = delete;
  ~Bzip2Stream() { BZ2_bzDecompressEnd(&s); }
};

std::vector<char> inflateBzip2(char const* data, std::size_t size, entry::InterruptPoll& poll) {
  Inflated out;
  Pending in{data, size};
  // A stream after the first gets a new decoder: bzip2's cannot be reset.
  std::optional<Bzip2Stream> stream;
  stream.emplace();
  for (;;) {
    bz_stream& s = stream->s;
    if (s.avail_in == 0) {
      char const* window;
      s.avail_in = static_cast<unsigned int>(in.next(window));
      s.next_in = const_cast<char*>(window);
    }
    std::size_t room;
    s.next_out = out.room(room);
    s.avail_out = static_cast<unsigned int>(room);
    int rc = BZ2_bzDecompress(&s);
    std::size_t produced = room - s.avail_out;
    out.used += produced;
    poll.add(static_cast<std::int64_t>(produced));
    if (rc == BZ_STREAM_END) {
      std::size_t rest = s.avail_in + (in.size - in.pos);
      if (!startsWith(data + size - rest, rest, kBzip2Magic, 3)) break;
      in.restartAt(rest);
      stream.emplace();
      continue;
    }
    if (rc == BZ_OK) {
      // All input given and nothing more comes out: the stream is cut short.
      if (s.avail_in == 0 && in.pos == in.size && produced == 0) failTruncated("bzip2");
      continue;
    }
    if (rc == BZ_MEM_ERROR) throw std::bad_alloc();
    failCorrupt("bzip2", nullptr);
  }
  out.bytes.resize(out.used);
  return std::move(out.bytes);
}

struct XzStream {
  lzma_stream s = LZMA_STREAM_INIT;
  XzStream() {
    if (lzma_stream_decoder(&s, UINT64_MAX, 0) != LZMA_OK) throw std::bad_alloc();
  }
  XzStream(XzStream const&) = delete;
  XzStream& operator=(XzStream const&) = delete;
  ~XzStream() { lzma_end(&s); }
};

char const* xzProblem(lzma_ret rc) {
  switch (rc) {
    case LZMA_FORMAT_ERROR: return "not an xz stream";
    case LZMA_OPTIONS_ERROR: return "options this reader does not support";
    case LZMA_DATA_ERROR: return "the compressed data or its check is wrong";
    default: return nullptr;
  }
}

std::vector<char> inflateXz(char const* data, std::size_t size, entry::InterruptPoll& poll) {
  Inflated out;
  Pending in{data, size};
  std::optional<XzStream> stream;
  stream.emplace();
  for (;;) {
    lzma_stream& s = stream->s;
    if (s.avail_in == 0) {
      char const* window;
      s.avail_in = in.next(window);
      s.next_in = reinterpret_cast<uint8_t const*>(window);
    }
    std::size_t room;
    s.next_out = reinterpret_cast<uint8_t*>(out.room(room));
    s.avail_out = room;
    lzma_action action = in.pos == in.size ? LZMA_FINISH : LZMA_RUN;
    lzma_ret rc = lzma_code(&s, action);
    std::size_t produced = room - s.avail_out;
    out.used += produced;
    poll.add(static_cast<std::int64_t>(produced));
    if (rc == LZMA_STREAM_END) {
      std::size_t rest = s.avail_in + (in.size - in.pos);
      char const* next = data + size - rest;
      // Streams may be padded with zero bytes.
      while (rest > 0 && *next == '\0') {
        ++next;
        --rest;
      }
      if (!startsWith(next, rest, kXzMagic, 6)) break;
      in.restartAt(rest);
      stream.emplace();
      continue;
    }
    if (rc == LZMA_OK) continue;
    if (rc == LZMA_BUF_ERROR) failTruncated("xz");
    if (rc == LZMA_MEM_ERROR) throw std::bad_alloc();
    failCorrupt("xz", xzProblem(rc));
  }
  out.bytes.resize(out.used);
  return std::move(out.bytes);
}

}  // namespace

Compression compressionOf(char const* data, std::size_t size) {
  if (startsWith(data, size, kGzipMagic, 2)) return Compression::gzip;
  if (startsWith(data, size, kBzip2Magic, 3)) return Compression::bzip2;
  if (startsWith(data, size, kXzMagic, 6)) return Compression::xz;
  return Compression::none;
}

std::vector<char> decompressText(char const* data, std::size_t size, Compression kind,
                                 entry::InterruptPoll& poll) {
  switch (kind) {
    case Compression::gzip: return inflateGzip(data, size, poll);
    case Compression::bzip2: return inflateBzip2(data, size, poll);
    case Compression::xz: return inflateXz(data, size, poll);
    case Compression::none: break;
  }
  return std::vector<char>(data, data + size);
}

}  // namespace treefile
