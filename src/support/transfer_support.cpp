// The transfer bootstrap expectation over many trees: the reference is cut
// into heavy paths once, and each thread prepares one bootstrap tree after
// another in its own workspace and adds its transfer indices to its own
// integer sums, which are added up at the end.
#include "support/transfer_support.h"

#include "entry/interrupt_poll.h"
#include "platform/threads.h"
#include "support/bootstrap_paths.h"
#include "support/reference_paths.h"
#include "support/shared_splits.h"
#include "support/transfer_index.h"


#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <string>

namespace support {

namespace {

// Progress is reported at most this often.
constexpr double kProgressSeconds = 0.25;

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

TransferTotals transferIndexTotals(rooted::EdgeList const& reference,
                                   std::vector<rooted::EdgeList> const& trees,
                                   int nThreads, ProgressReport const& report,
                                   char const* routine) {
  platform::checkThreadCount(nThreads, routine);
  if (reference.nTip < 4)
    Rcpp::stop("%s: the trees need at least 4 tips, not %d", routine, reference.nTip);
  for (std::size_t k = 0; k < trees.size(); ++k)
    if (trees[k].nTip != reference.nTip)
      Rcpp::stop("%s: tree %d: %d tips, but the reference has %d", routine,
                 static_cast<int>(k + 1), trees[k].nTip, reference.nTip);
  const ReferencePaths ref = referencePaths(reference);
  const int m = static_cast<int>(trees.size());
  const std::size_t slots = ref.size.size();
  const int threads = std::max(1, std::min(platform::threadCount(nThreads), m));

  std::vector<std::vector<std::int64_t>> partial(threads);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::atomic<int> next{0};
  std::atomic<bool> stop{false}, outOfMemory{false};
  std::exception_ptr failure;  // written by R's thread only
  bool interrupted = false;
#pragma omp parallel num_threads(threads)
  {
    const int self = platform::threadNumber();
    const bool rThread = self == 0;
    entry::InterruptPoll poll;
    Clock::time_point reported = start;
    BootstrapPaths paths;
    SharedSplits shared;
    try {
      partial[self].assign(slots, 0);
    } catch (...) {
      outOfMemory = true;
      stop = true;
    }
    for (;;) {
      if (stop.load(std::memory_order_relaxed)) break;
      const int k = next.fetch_add(1, std::memory_order_relaxed);
      if (k >= m) break;
      std::int64_t work = 0;
      try {
        prepareBootstrapPaths(trees[k], paths);
        findSharedSplits(ref, paths, shared);
        work = addTransferIndices(ref, paths, shared, partial[self]);
      } catch (...) {
        outOfMemory = true;  // nothing but an allocation can fail here
        stop = true;
      }
      if (!rThread) continue;
      try {
        poll.add(work);
        const Clock::time_point now = Clock::now();
        if (report && seconds(now - reported) >= kProgressSeconds) {
          reported = now;
          report(std::min(next.load(), m), m, seconds(now - start));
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
  if (outOfMemory) Rcpp::stop("%s: memory ran out", routine);

  TransferTotals totals;
  totals.trees = m;
  totals.indexSum.assign(slots, 0);
  for (auto const& sum : partial)
    for (std::size_t v = 0; v < slots; ++v) totals.indexSum[v] += sum[v];
  totals.lightSide.assign(slots, 0);
  for (std::size_t v = 0; v < slots; ++v)
    if (static_cast<int>(v) != ref.root)
      totals.lightSide[v] = lightSide(ref.size[v], ref.nTip);
  return totals;
}

}  // namespace support
