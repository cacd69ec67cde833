// The one sequence of the transfer consensus, shared by the consensus and
// its profile: pool the splits, hold or skip the N x N tables, compute the
// transfer costs and run the selection, with an optional clock read at the
// boundaries of the five phases.
#ifndef PALVETRA_TRANSFER_TRANSFER_RUN_H
#define PALVETRA_TRANSFER_TRANSFER_RUN_H

#include "transfer/split_pool.h"

#include <Rcpp.h>

#include <array>
#include <cstdint>
#include <vector>

namespace transfer {

struct TransferOptions {
  bool normalize = true;
  bool best_improvement = false;
  bool init_majority = false;
};

// The three flags, each TRUE or FALSE; NA or anything else stops with
// "<routine>: <name> must be TRUE or FALSE ...".
TransferOptions read_options(SEXP normalize, SEXP best_improvement,
                             SEXP init_majority, char const* routine);

// Nanoseconds of the real-time clock at the start of the run and at the
// end of each phase: pool_splits, transfer_dist_mat, compute_td,
// compat_mat, greedy.
struct PhaseClock {
  std::array<std::int64_t, 6> marks{};
  void mark(int boundary);
};

struct TransferRun {
  SplitPool pool;
  std::vector<std::uint8_t> included;  // per pooled split
};

// Stops with "<routine>: ..." on a bad thread count or split list. The
// clock, when given, is read on the calling thread between phases, so each
// interval covers whole parallel regions.
TransferRun run_transfer(Rcpp::List const& split_list, int n_tip,
                         TransferOptions const& options, int n_threads,
                         char const* routine, PhaseClock* clock);

}  // namespace transfer

#endif
