// Runs the transfer consensus n_reps times and reports the mean wall-clock
// time of each phase; the consensus itself is discarded.
#include "transfer/transfer_consensus.h"

#include "transfer/transfer_run.h"
#include "transfer/transfer_tables.h"

#include <array>

Rcpp::NumericVector cpp_tc_profile(Rcpp::List split_list, int n_tip,
                                   SEXP normalize, SEXP best_improvement,
                                   SEXP init_majority, int n_reps,
                                   int n_threads) {
  char const* routine = "cpp_tc_profile";
  const transfer::TransferOptions options =
      transfer::read_options(normalize, best_improvement, init_majority, routine);
  // NA_INTEGER is the smallest int, so without this check it would skip the loop like a negative
  // count and still return numbers.
  if (n_reps == NA_INTEGER)
    Rcpp::stop("%s: n_reps must be a number of repetitions, not NA", routine);
  // run_transfer makes the same check, but only inside the loop; here a bad thread count also
  // stops a call with zero repetitions.
  transfer::check_thread_count(n_threads, routine);
  std::array<double, 5> total{};
  for (int rep = 0; rep < n_reps; ++rep) {
    transfer::PhaseClock clock;
    transfer::run_transfer(split_list, n_tip, options, n_threads, routine,
                           &clock);
    // Phase k lies between marks k and k + 1. Marks are in nanoseconds, so 2000 to 5500 adds 3.5
    // microseconds.
    for (int k = 0; k < 5; ++k)
      total[k] += (clock.marks[k + 1] - clock.marks[k]) / 1000.0;
  }
  Rcpp::NumericVector mean(total.begin(), total.end());
  for (double& m : mean) m *= 1.0 / n_reps;
  // The names must stay in the order in which run_transfer sets its marks.
  mean.attr("names") = Rcpp::CharacterVector::create(
      "pool_splits", "transfer_dist_mat", "compute_td", "compat_mat", "greedy");
  return mean;
}
