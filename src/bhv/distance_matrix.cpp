// BHV distances between many trees: each tree is read once, and the pairs
// are shared out among OpenMP threads in blocks. Between blocks R's thread
// polls for an interrupt and reports progress; the workers only read the
// trees and write their own cells of the result.
#include "bhv/bhv_tree.h"
#include "bhv/geodesic.h"
#include "bhv/tree_space.h"

#ifdef _OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <vector>

namespace {

char const* const kRoutine = "cpp_bhv_distances";
constexpr int kMaxThreads = 1024;

// A block should last about this long, so that Ctrl-C is seen well within
// half a second and the threads still share long runs of pairs.
constexpr double kBlockSeconds = 0.1;
// Progress is reported at most this often.
constexpr double kProgressSeconds = 0.25;

int regionThreads(int nThreads) {
#ifdef _OPENMP
  return nThreads > 0 ? nThreads : omp_get_max_threads();
#else
  (void)nThreads;
  return 1;
#endif
}

void checkThreadCount(int nThreads) {
  if (nThreads == NA_INTEGER || nThreads < 0)
    Rcpp::stop("%s: nThreads must be 0 (the OpenMP default) or positive, not %s",
               kRoutine, nThreads == NA_INTEGER ? "NA" : std::to_string(nThreads).c_str());
  // The OpenMP runtime aborts the process when it cannot start the threads
  // asked for; far more threads than any machine has cores is a mistake.
  if (nThreads > kMaxThreads)
    Rcpp::stop("%s: nThreads must be at most %d, not %d", kRoutine, kMaxThreads,
               nThreads);
}

std::vector<bhv::Tree> readTrees(Rcpp::List const& memberships,
                                 Rcpp::List const& lengths,
                                 Rcpp::List const& leaves) {
  const R_xlen_t m = memberships.size();
  if (lengths.size() != m || leaves.size() != m)
    Rcpp::stop(
        "%s: the lists of memberships, lengths and leaves have %d, %d and %d "
        "elements",
        kRoutine, static_cast<int>(m), static_cast<int>(lengths.size()),
        static_cast<int>(leaves.size()));
  std::vector<bhv::Tree> trees;
  trees.reserve(m);
  for (R_xlen_t i = 0; i < m; ++i) {
    const int number = static_cast<int>(i) + 1;
    const auto leaf = Rcpp::as<Rcpp::NumericVector>(leaves[i]);
    const auto splitLengths = Rcpp::as<Rcpp::NumericVector>(lengths[i]);
    const auto membership = Rcpp::as<Rcpp::IntegerMatrix>(memberships[i]);
    bhv::checkTreeInput(membership, splitLengths, leaf, kRoutine, number);
    if (i > 0 && leaf.size() != trees[0].nTip)
      Rcpp::stop("%s: tree %d has %d tips but tree 1 has %d (leaf lengths)",
                 kRoutine, number, static_cast<int>(leaf.size()), trees[0].nTip);
    trees.push_back(bhv::treeFromR(membership, splitLengths, leaf));
  }
  return trees;
}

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
  checkThreadCount(nThreads);
  const std::vector<bhv::Tree> trees = readTrees(memberships, lengths, leaves);
  const std::int64_t m = static_cast<std::int64_t>(trees.size());
  if (nFirst == NA_INTEGER || nFirst < 0 || (nFirst > 0 && nFirst >= m))
    Rcpp::stop("%s: nFirst must be 0 (all pairs) or between 1 and %d (the "
               "first trees against the others), not %s",
               kRoutine, static_cast<int>(std::max<std::int64_t>(m - 1, 0)),
               nFirst == NA_INTEGER ? "NA" : std::to_string(nFirst).c_str());
  const bool report = !progress.isNULL();
  if (report && !Rf_isFunction(progress))
    Rcpp::stop("%s: progress must be NULL or a function", kRoutine);

  const PairIndex pairAt(m, nFirst);
  const std::int64_t nPairs = pairAt.count();
  std::vector<double> distance(nPairs);
  const int threads = regionThreads(nThreads);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Clock::time_point reported = start;
  std::int64_t block = threads;
  std::atomic<bool> outOfMemory{false}, failed{false};
  for (std::int64_t done = 0; done < nPairs;) {
    const std::int64_t end = std::min(nPairs, done + block);
    const Clock::time_point blockStart = Clock::now();
    // Small trees give pairs of microseconds: hand them out in runs.
    [[maybe_unused]] const int run =
        static_cast<int>(std::max<std::int64_t>(1, (end - done) / (16 * threads)));
#pragma omp parallel for schedule(dynamic, run) num_threads(threads)
    for (std::int64_t k = done; k < end; ++k) {
      if (failed.load(std::memory_order_relaxed)) continue;
      try {
        int i, j;
        pairAt(k, i, j);
        distance[k] = bhv::geodesicLength(bhv::buildGeodesic(trees[i], trees[j]));
      } catch (std::bad_alloc const&) {
        outOfMemory = true;
        failed = true;
      } catch (...) {
        failed = true;
      }
    }
    if (outOfMemory) Rcpp::stop("%s: memory ran out", kRoutine);
    if (failed) Rcpp::stop("Internal error: %s: a worker thread failed", kRoutine);
    const double took = seconds(Clock::now() - blockStart);
    const std::int64_t size = end - done;
    done = end;
    Rcpp::checkUserInterrupt();
    if (report && done < nPairs && seconds(Clock::now() - reported) >= kProgressSeconds) {
      reported = Clock::now();
      Rcpp::Function callback(progress);
      callback(static_cast<double>(done), static_cast<double>(nPairs),
               seconds(reported - start));
    }
    // Aim the next block at kBlockSeconds from this one's pace, growing at
    // most fourfold so that one cheap block does not launch a long one.
    const double wanted = took > 0 ? size * (kBlockSeconds / took) : 4.0 * size;
    block = std::max<std::int64_t>(
        threads, std::min<std::int64_t>(4 * size, static_cast<std::int64_t>(wanted)));
  }

  Rcpp::NumericVector result(distance.begin(), distance.end());
  if (nFirst > 0)
    result.attr("dim") = Rcpp::IntegerVector::create(nFirst, static_cast<int>(m - nFirst));
  return result;
}
