// BHV distances between many trees: each tree is read and laid out once,
// and the pairs are shared out among OpenMP threads, each with a workspace
// of its own. R's thread, one of them, polls for an
// interrupt and reports progress between its pairs; the other threads only
// read the trees and write their own cells of the result.
#include "bhv/bhv_tree.h"
#include "bhv/geodesic.h"
#include "bhv/split_layout.h"
#include "bhv/tree_space.h"
#include "platform/threads.h"


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <new>
#include <vector>

namespace {

char const* const kRoutine = "cpp_bhv_distances";

// R's thread polls for Ctrl-C about this often (between two of its pairs).
constexpr double kPollSeconds = 0.05;
// Progress is reported at most this often.
constexpr double kProgressSeconds = 0.25;

// Pair k of the result as (tree 1, tree 2) of cpp_bhv_distance. All pairs
// (nFirst = 0) run in the order of an R dist object: (0, 1), (0, 2), ...,
// (0, m - 1), (1, 2), ...; the first nFirst trees against the others run
// down the columns of an nFirst x (m - nFirst) matrix.
struct PairIndex {
  std::int64_t m, nFirst;
  std::vector<std::int64_t> columnStart;  // all pairs: first k of tree i

  PairIndex(std::int64_t m, std::int64_t nFirst) : m(m), nFirst(nFirst) {
    if (nFirst == 0) {
      columnStart.resize(m > 0 ? m : 1);
      std::int64_t k = 0;
      for (std::int64_t i = 0; i < m; ++i) {
        columnStart[i] = k;
        k += m - 1 - i;
      }
    }
  }

  std::int64_t count() const {
    return nFirst == 0 ? m * (m - 1) / 2 : nFirst * (m - nFirst);
  }

  void operator()(std::int64_t k, int& i, int& j) const {
    if (nFirst > 0) {
      i = static_cast<int>(k % nFirst);
      j = static_cast<int>(nFirst + k / nFirst);
      return;
    }
    const auto after = std::upper_bound(columnStart.begin(), columnStart.end(), k);
    i = static_cast<int>(after - columnStart.begin()) - 1;
    j = static_cast<int>(i + 1 + (k - columnStart[i]));
  }
};

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

Rcpp::NumericVector cpp_bhv_distances(Rcpp::List memberships, Rcpp::List lengths,
                                      Rcpp::List leaves, int nFirst, int nThreads,
                                      Rcpp::RObject progress) {
  platform::checkThreadCount(nThreads, kRoutine);
  const int threads = platform::threadCount(nThreads);
  const std::vector<bhv::Tree> trees =
      bhv::readTreeList(memberships, lengths, leaves, kRoutine, -1, false, threads);
  const std::int64_t m = static_cast<std::int64_t>(trees.size());
  if (nFirst == NA_INTEGER || nFirst < 0 || (nFirst > 0 && nFirst >= m))
    Rcpp::stop("%s: nFirst must be 0 (all pairs) or between 1 and %d (the "
               "first trees against the others), not %s",
               kRoutine, static_cast<int>(std::max<std::int64_t>(m - 1, 0)),
               nFirst == NA_INTEGER ? "NA" : std::to_string(nFirst).c_str());
  const bool report = !progress.isNULL();
  if (report && !Rf_isFunction(progress))
    Rcpp::stop("%s: progress must be NULL or a function", kRoutine);

  // Each tree is laid out once, on the threads, for all its pairs.
  std::vector<bhv::SplitLayout> layouts(m);
  std::atomic<bool> outOfMemory{false};
#pragma omp parallel num_threads(threads) if (m > 1)
  {
    std::vector<int> owner;
#pragma omp for schedule(dynamic)
    for (std::int64_t i = 0; i < m; ++i) {
      if (outOfMemory.load(std::memory_order_relaxed)) continue;
      try {
        bhv::layOutSplits(trees[i], layouts[i], owner);
      } catch (...) {
        outOfMemory = true;
      }
    }
  }
  if (outOfMemory) Rcpp::stop("%s: memory ran out", kRoutine);

  const PairIndex pairAt(m, nFirst);
  const std::int64_t nPairs = pairAt.count();
  std::vector<double> distance(nPairs);

  // Threads take pairs one at a time from a shared counter, so a slow pair
  // holds up no one. Thread 0 is R's thread: between its pairs it polls for
  // an interrupt and reports progress, and on a stop every thread finishes
  // its pair and leaves; what stopped the loop is raised once it is over.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> stop{false};
  std::exception_ptr failure;  // written by thread 0 only
  bool interrupted = false;
#pragma omp parallel num_threads(threads)
  {
    const bool rThread = platform::threadNumber() == 0;
    Clock::time_point polled = Clock::now(), reported = polled;
    bhv::GeodesicWorkspace workspace;  // this thread's, for all its pairs
    for (;;) {
      if (stop.load(std::memory_order_relaxed)) break;
      const std::int64_t k = next.fetch_add(1, std::memory_order_relaxed);
      if (k >= nPairs) break;
      try {
        int i, j;
        pairAt(k, i, j);
        distance[k] = bhv::geodesicDistance(trees[i], layouts[i], trees[j], layouts[j],
                                            workspace);
      } catch (...) {
        outOfMemory = true;  // the geodesic throws nothing but bad_alloc
        stop = true;
      }
      if (!rThread) continue;
      const Clock::time_point now = Clock::now();
      if (seconds(now - polled) < kPollSeconds) continue;
      polled = now;
      try {
        Rcpp::checkUserInterrupt();
        if (report && seconds(now - reported) >= kProgressSeconds) {
          reported = now;
          const double done = static_cast<double>(std::min(next.load(), nPairs));
          Rcpp::Function callback(progress);
          callback(done, static_cast<double>(nPairs), seconds(now - start));
        }
      } catch (Rcpp::internal::InterruptedException const&) {
        interrupted = true;
        stop = true;
      } catch (...) {
        failure = std::current_exception();
        stop = true;
      }
    }
  }
  if (interrupted) throw Rcpp::internal::InterruptedException();
  if (failure) std::rethrow_exception(failure);
  if (outOfMemory) Rcpp::stop("%s: memory ran out", kRoutine);

  Rcpp::NumericVector result(distance.begin(), distance.end());
  if (nFirst > 0)
    result.attr("dim") = Rcpp::IntegerVector::create(nFirst, static_cast<int>(m - nFirst));
  return result;
}
