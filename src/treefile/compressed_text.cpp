// Text compressed by gzip, bzip2 or xz, decompressed in memory. A file may
// hold several streams one after another (as `cat a.gz b.gz` or pbzip2
// write them): all are read, and bytes after the last one that do not
// open another are passed over, as gzip passes over them. A stream cut
// short and a stream whose data or check is wrong are told apart.
#include "treefile/tree_text.h"

#include "treefile/compression_streams.h"

#include <algorithm>
#include <new>
#include <optional>

namespace treefile {

namespace {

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
