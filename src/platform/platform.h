// What the methods ask of the machine: how much memory there is, advice
// for large tables, cache prefetches and storage left uninitialised. Each
// piece degrades to a safe default where the system lacks the call
// (sysconf, madvise, inline assembly), so the package builds everywhere.
#ifndef PALVETRA_PLATFORM_PLATFORM_H
#define PALVETRA_PLATFORM_PLATFORM_H

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace platform {

// Bytes of physical memory, or 0 where the system does not say.
double physicalMemory();

// Bytes a call could take now without swapping or hitting a limit: the
// kernel's MemAvailable (physical memory where it does not say), less
// under a control group's or the address space's limit; infinite where
// nothing is known.
double availableMemory();

// Asks for transparent huge pages over memory not yet touched, so that a
// table read at random or filled by threads faults once per 2 MB; advice
// only, where it is refused the memory behaves as before.
void adviseHugePages(void* data, std::size_t bytes);

template <class T>
void adviseHugePages(std::vector<T>& v) {
  adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

// Maps the pages of memory about to be written, all in one call rather than
// one fault each; advice only.
void populatePages(void* data, std::size_t bytes);

// Asks for the cache line at p ahead of its use.
inline void prefetch(void const* p) {
#if defined(__GNUC__) && defined(__x86_64__)
  // The builtin was seen dropped by the compiler in inlined loops.
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<char const*>(p)));
#elif defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// Asks for every cache line of n values at p at once, the last first: a
// sampled tree's rows are read from the last up, and are seldom still in
// the cache, so that otherwise its lines would come one wait after another.
template <class T>
void prefetchAll(T const* p, std::size_t n) {
  if (n == 0) return;
  char const* from = reinterpret_cast<char const*>(p);
  char const* to = reinterpret_cast<char const*>(p + n) - 1;
  for (; to >= from; to -= 64) prefetch(to);
  prefetch(from);
}

// Leaves cells uninitialised on resize, for tables whose every cell is
// written before it is read: zeroing gigabytes first would be a long
// stretch without a poll, and the threads that fill a table should be the
// first to touch its pages.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(UninitialisedAllocator<U> const&) noexcept {}
  template <typename U>
  void construct(U* cell) noexcept {
    ::new (static_cast<void*>(cell)) U;
  }
  template <typename U, typename... Args>
  void construct(U* cell, Args&&... args) {
    ::new (static_cast<void*>(cell)) U(std::forward<Args>(args)...);
  }
};

}  // namespace platform

#endif
