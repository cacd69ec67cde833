// Passes over the sampled trees on several threads: the trees go in rounds,
// each round's trees split into one consecutive range per thread, and the
// threads' results are merged in tree order after each round, so that every
// result is the same whatever the thread count. R's thread polls for Ctrl-C
// between rounds; the worker threads never touch R.
#ifndef PALVETRA_CLADES_TREE_ROUNDS_H
#define PALVETRA_CLADES_TREE_ROUNDS_H

#include "entry/interrupt_poll.h"
#include "platform/threads.h"

#include <algorithm>
#include <cstdint>


namespace clades {

// Runs work(thread, first, last) on `threads` threads for consecutive
// ranges [first, last) of the trees from..to, thread 0 taking the first.
template <class Work>
void splitRound(int from, int to, int threads, Work&& work) {
  const int n = to - from;
  threads = std::max(1, std::min(threads, n));
#ifdef _OPENMP
#pragma omp parallel num_threads(threads) if (threads > 1)
  {
    const int t = omp_get_thread_num(), nt = omp_get_num_threads();
    work(t, from + static_cast<int>(static_cast<std::int64_t>(n) * t / nt),
         from + static_cast<int>(static_cast<std::int64_t>(n) * (t + 1) / nt));
  }
#else
  work(0, from, to);
#endif
}

// Rounds of `perRound` trees: round(from, to) runs one of them (splitting it
// with splitRound), merge(from, to) then merges it on R's thread, which
// polls after each.
template <class Round, class Merge>
void inRounds(int nTrees, int perRound, std::int64_t unitsPerTree, Round&& round,
              Merge&& merge) {
  entry::InterruptPoll poll;
  perRound = std::max(1, perRound);
  for (int from = 0; from < nTrees; from += perRound) {
    const int to = std::min(nTrees, from + perRound);
    round(from, to);
    merge(from, to);
    poll.add(unitsPerTree * (to - from));
  }
}

}  // namespace clades

#endif
