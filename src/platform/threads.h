// Thread counts for the OpenMP regions, with the same answers where the
// build has no OpenMP: one thread, numbered 0.
#ifndef PALVETRA_PLATFORM_THREADS_H
#define PALVETRA_PLATFORM_THREADS_H

#ifdef _OPENMP
#include <omp.h>
#endif

namespace platform {

// The most threads a call may ask for: the OpenMP runtime aborts the
// process when it cannot start the threads asked for, and far more threads
// than any machine has cores is a mistake.
constexpr int kMaxThreads = 1024;

// The threads to use: `requested`, or OpenMP's choice for 0.
inline int threadCount(int requested) {
#ifdef _OPENMP
  return requested > 0 ? requested : omp_get_max_threads();
#else
  (void)requested;
  return 1;
#endif
}

// The calling thread's number in its parallel region (0 outside one).
inline int threadNumber() {
#ifdef _OPENMP
  return omp_get_thread_num();
#else
  return 0;
#endif
}

// Stops with "<routine>: nThreads must be ..." unless 0 <= nThreads <=
// kMaxThreads.
void checkThreadCount(int nThreads, char const* routine);

}  // namespace platform

#endif
