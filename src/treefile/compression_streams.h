// What the two decoders of compressed tree files share: the streams' magic
// bytes, the libraries' decoders as owned objects, and the errors of a
// stream cut short or corrupt.
#ifndef PALVETRA_TREEFILE_COMPRESSION_STREAMS_H
#define PALVETRA_TREEFILE_COMPRESSION_STREAMS_H

#include <Rcpp.h>

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace treefile {

// The libraries count in unsigned int: input and output are handed over in
// windows of at most 1 GiB.
constexpr std::size_t kWindow = std::size_t{1} << 30;

inline char const kGzipMagic[] = "\x1f\x8b";
inline char const kBzip2Magic[] = "BZh";
inline char const kXzMagic[] = "\xfd" "7zXZ\0";

[[noreturn]] inline void failTruncated(char const* format) {
  Rcpp::stop("readTreeTextCpp: the %s data ends early: the file is truncated", format);
}

[[noreturn]] inline void failCorrupt(char const* format, char const* detail) {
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

struct Bzip2Stream {
  bz_stream s{};
  Bzip2Stream() {
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) throw std::bad_alloc();
  }
  Bzip2Stream(Bzip2Stream const&) = delete;
  Bzip2Stream& operator=(Bzip2Stream const&) = delete;
  ~Bzip2Stream() { BZ2_bzDecompressEnd(&s); }
};

struct XzStream {
  lzma_stream s = LZMA_STREAM_INIT;
  XzStream() {
    if (lzma_stream_decoder(&s, UINT64_MAX, 0) != LZMA_OK) throw std::bad_alloc();
  }
  XzStream(XzStream const&) = delete;
  XzStream& operator=(XzStream const&) = delete;
  ~XzStream() { lzma_end(&s); }
};

inline char const* xzProblem(lzma_ret rc) {
  switch (rc) {
    case LZMA_FORMAT_ERROR: return "not an xz stream";
    case LZMA_OPTIONS_ERROR: return "options this reader does not support";
    case LZMA_DATA_ERROR: return "the compressed data or its check is wrong";
    default: return nullptr;
  }
}

}  // namespace treefile

#endif
