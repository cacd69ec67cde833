// A file's bytes, read once through one descriptor: a named pipe gives its
// bytes as its writer sends them (a second open would wait for a second
// writer), and the wait for a writer answers Ctrl-C.
#include "treefile/tree_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace treefile {

namespace {

[[noreturn]] void failFile(std::string const& what) {
  Rcpp::stop("readFileBytesCpp: " + what);
}

std::string systemReason(int error) { return std::strerror(error); }

// Room for `used + 1` bytes or more, doubling, so a stream grows in few steps.
void makeRoom(std::vector<char>& bytes, std::size_t used) {
  if (used < bytes.size()) return;
  bytes.resize(bytes.empty() ? std::size_t{1} << 16 : 2 * bytes.size());
}

#ifndef _WIN32

struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  Descriptor(Descriptor const&) = delete;
  Descriptor& operator=(Descriptor const&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Waits until the descriptor has bytes or its writer has gone, asking R
// for an interrupt every tenth of a second meanwhile.
void awaitBytes(int fd) {
  for (;;) {
    pollfd request{fd, POLLIN, 0};
    int ready = ::poll(&request, 1, 100);
    if (ready > 0) return;
    if (ready < 0 && errno != EINTR) failFile("cannot be read (" + systemReason(errno) + ")");
    Rcpp::checkUserInterrupt();
  }
}

std::vector<char> readAll(char const* path, entry::InterruptPoll& poll) {
  Descriptor file;
  // Not blocking: opening a pipe no one writes to yet returns at once.
  do {
    file.fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (file.fd < 0 && errno == EINTR);
  if (file.fd < 0) {
    if (errno == ENOENT) failFile("no such file");
    failFile("cannot be opened (" + systemReason(errno) + ")");
  }
  struct stat info;
  if (::fstat(file.fd, &info) != 0) failFile("cannot be read (" + systemReason(errno) + ")");
  if (S_ISDIR(info.st_mode)) failFile("is a directory");
  bool regular = S_ISREG(info.st_mode);
  std::vector<char> bytes;
  // A regular file is read in one call, with one byte to spare to see its end.
  if (regular && info.st_size > 0) bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    makeRoom(bytes, used);
    if (!regular) awaitBytes(file.fd);
    ssize_t got = ::read(file.fd, bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      failFile("cannot be read (" + systemReason(errno) + ")");
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
    poll.add(got);
  }
  bytes.resize(used);
  return bytes;
}

#else

struct Stream {
  std::FILE* file = nullptr;
  Stream() = default;
  Stream(Stream const&) = delete;
  Stream& operator=(Stream const&) = delete;
  ~Stream() {
    if (file) std::fclose(file);
  }
};

std::vector<char> readAll(char const* path, entry::InterruptPoll& poll) {
  Stream stream;
  stream.file = std::fopen(path, "rb");
  if (!stream.file) {
    if (errno == ENOENT) failFile("no such file");
    failFile("cannot be opened (" + systemReason(errno) + ")");
  }
  std::vector<char> bytes;
  std::size_t used = 0;
  for (;;) {
    makeRoom(bytes, used);
    std::size_t got = std::fread(bytes.data() + used, 1, bytes.size() - used, stream.file);
    used += got;
    poll.add(static_cast<std::int64_t>(got));
    if (got == 0) {
      if (std::ferror(stream.file)) failFile("cannot be read");
      break;
    }
  }
  bytes.resize(used);
  return bytes;
}

#endif

}  // namespace

std::vector<char> readFileBytes(char const* path, entry::InterruptPoll& poll) {
  return readAll(path, poll);
}

}  // namespace treefile

Rcpp::RawVector readFileBytesCpp(Rcpp::CharacterVector path) {
  if (path.size() != 1 || path[0] == NA_STRING) {
    Rcpp::stop("readFileBytesCpp: give the file as one path");
  }
  std::string native = R_ExpandFileName(Rf_translateChar(path[0]));
  entry::InterruptPoll poll;
  std::vector<char> bytes = treefile::readFileBytes(native.c_str(), poll);
  Rcpp::RawVector out(static_cast<R_xlen_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(RAW(out), bytes.data(), bytes.size());
  return out;
}
