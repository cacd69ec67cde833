// A file's bytes, read once through one descriptor: a named pipe gives its
// bytes as its writer sends them (a second open would wait for a second
// writer), and the wait for a writer answers Ctrl-C.
#include "treefile/tree_text.h"

#include <algorithm>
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

#ifndef _WIN32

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

#endif

}  // namespace

OpenFile::~OpenFile() {
#ifndef _WIN32
  if (fd >= 0) ::close(fd);
#else
  if (stream) std::fclose(stream);
#endif
}

void openFile(char const* path, OpenFile& file) {
#ifndef _WIN32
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
  file.regular = S_ISREG(info.st_mode);
  file.size = file.regular ? static_cast<std::size_t>(info.st_size) : 0;
#else
  file.stream = std::fopen(path, "rb");
  if (!file.stream) {
    if (errno == ENOENT) failFile("no such file");
    failFile("cannot be opened (" + systemReason(errno) + ")");
  }
#endif
}

std::size_t readBytes(OpenFile& file, char* to, std::size_t n, entry::InterruptPoll& poll) {
  std::size_t used = 0;
  while (used < n) {
#ifndef _WIN32
    if (!file.regular) awaitBytes(file.fd);
    // Some systems refuse single reads of 2 GiB or more.
    std::size_t ask = std::min(n - used, std::size_t{1} << 30);
    ssize_t got = ::read(file.fd, to + used, ask);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      failFile("cannot be read (" + systemReason(errno) + ")");
    }
#else
    std::size_t got = std::fread(to + used, 1, n - used, file.stream);
    if (got == 0 && std::ferror(file.stream)) failFile("cannot be read");
#endif
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
    poll.add(static_cast<std::int64_t>(got));
  }
  return used;
}

std::vector<char> readRest(OpenFile& file, entry::InterruptPoll& poll) {
  std::vector<char> bytes;
  std::size_t used = 0;
  for (;;) {
    // A small first step: after a regular file's known size, mostly nothing
    // is left.
    bytes.resize(bytes.empty() ? std::size_t{1} << 12 : 2 * bytes.size());
    std::size_t got = readBytes(file, bytes.data() + used, bytes.size() - used, poll);
    used += got;
    if (used < bytes.size()) break;
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace treefile

Rcpp::RawVector readFileBytesCpp(Rcpp::CharacterVector path) {
  using namespace treefile;
  if (path.size() != 1 || path[0] == NA_STRING) {
    Rcpp::stop("readFileBytesCpp: give the file as one path");
  }
  std::string native = R_ExpandFileName(Rf_translateChar(path[0]));
  entry::InterruptPoll poll;
  OpenFile file;
  openFile(native.c_str(), file);
  // A regular file goes straight into the result (not cleared first); a
  // stream, or what a file grew by since it was opened, is read after.
  Rcpp::RawVector head(Rf_allocVector(RAWSXP, static_cast<R_xlen_t>(file.size)));
  std::size_t got = readBytes(file, reinterpret_cast<char*>(RAW(head)), file.size, poll);
  std::vector<char> rest = readRest(file, poll);
  if (got == file.size && rest.empty()) return head;
  Rcpp::RawVector out(Rf_allocVector(RAWSXP, static_cast<R_xlen_t>(got + rest.size())));
  if (got > 0) std::memcpy(RAW(out), RAW(head), got);
  if (!rest.empty()) std::memcpy(RAW(out) + got, rest.data(), rest.size());
  return out;
}
