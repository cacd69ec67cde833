#include "platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif

namespace platform {

namespace {

// A number at the start of a file, or -1 (no file, or a word such as
// "max").
double numberInFile(char const* path) {
  std::ifstream file(path);
  double x;
  return file >> x ? x : -1;
}

// A number field of /proc/self/status or /proc/meminfo ("Name: 123 kB"),
// in bytes, or -1.
double kibField(char const* path, std::string const& name) {
  std::ifstream file(path);
  std::string field;
  double kib;
  while (file >> field >> kib) {
    if (field == name) return kib * 1024.0;
    file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return -1;
}

// Room left under a memory limit of the process's control group (version
// 2, then version 1), infinite without one.
double controlGroupRoom() {
  const char* files[2][2] = {
      {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current"},
      {"/sys/fs/cgroup/memory/memory.limit_in_bytes",
       "/sys/fs/cgroup/memory/memory.usage_in_bytes"}};
  for (auto const& f : files) {
    const double limit = numberInFile(f[0]), usage = numberInFile(f[1]);
    // version 1 writes "no limit" as a number near 2^63
    if (limit > 0 && limit < 1e18 && usage >= 0) return std::max(0.0, limit - usage);
  }
  return std::numeric_limits<double>::infinity();
}

// Room left under the address-space limit (ulimit -v), infinite without one.
double addressSpaceRoom() {
#if defined(RLIMIT_AS)
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const double used = kibField("/proc/self/status", "VmSize:");
    return std::max(0.0, static_cast<double>(limit.rlim_cur) - std::max(used, 0.0));
  }
#endif
  return std::numeric_limits<double>::infinity();
}

}  // namespace

double physicalMemory() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) return static_cast<double>(pages) * static_cast<double>(page);
#endif
  return 0;
}

double availableMemory() {
  double available = kibField("/proc/meminfo", "MemAvailable:");
  if (available < 0) available = physicalMemory();
  if (available <= 0) available = std::numeric_limits<double>::infinity();
  return std::min({available, controlGroupRoom(), addressSpaceRoom()});
}

namespace {

#if defined(MADV_HUGEPAGE) || defined(MADV_POPULATE_WRITE)
// Gives `advice` over the whole aligned stretches of `unit` bytes (a power
// of two) within the memory.
void adviseWithin(void* data, std::size_t bytes, std::uintptr_t unit, int advice) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (begin + unit - 1) & ~(unit - 1);
  const std::uintptr_t to = (begin + bytes) & ~(unit - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, advice);
}
#endif

}  // namespace

void adviseHugePages(void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  // Only whole aligned 2 MB stretches can become huge pages.
  adviseWithin(data, bytes, std::uintptr_t{1} << 21, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void populatePages(void* data, std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  static const std::uintptr_t page = [] {
#if defined(_SC_PAGESIZE)
    const long size = sysconf(_SC_PAGESIZE);
    if (size > 0) return static_cast<std::uintptr_t>(size);
#endif
    return std::uintptr_t{4096};
  }();
  adviseWithin(data, bytes, page, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace platform
