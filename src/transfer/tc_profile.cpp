// Runs the whole transfer consensus n_reps times and reports the mean
// wall-clock time of each phase; the consensus itself is discarded.
#include "transfer/transfer_consensus.h"

#include "transfer/greedy_transfer.h"
#include "transfer/split_pool.h"
#include "transfer/transfer_tables.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace {

// Nanoseconds of the real-time clock, so the phases are wall-clock
// intervals that include every worker thread.
std::int64_t wall_clock_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Rcpp::NumericVector cpp_tc_profile(Rcpp::List split_list, int n_tip,
                                   bool normalize, bool best_improvement,
                                   bool init_majority, int n_reps,
                                   int n_threads) {
  char const* routine = "cpp_tc_profile";
  transfer::check_thread_count(n_threads, routine);
  const int n_trees = static_cast<int>(split_list.size());
  std::array<double, 5> total{};
  for (int rep = 0; rep < n_reps; ++rep) {
    std::array<std::int64_t, 6> t;
    transfer::TransferTables tables;
    t[0] = wall_clock_ns();
    tables.pool = transfer::pool_splits(split_list, n_tip, routine);
    t[1] = wall_clock_ns();
    transfer::check_table_memory(tables.pool.n_splits, routine);
    tables.td = transfer::transfer_dist_mat(tables.pool, n_threads);
    t[2] = wall_clock_ns();
    tables.split_cost =
        transfer::compute_td(tables.td, tables.pool, normalize, n_threads);
    t[3] = wall_clock_ns();
    tables.compat = transfer::compat_mat(tables.pool, n_threads);
    t[4] = wall_clock_ns();
    transfer::greedy(tables, n_trees, normalize, best_improvement,
                     init_majority);
    t[5] = wall_clock_ns();
    for (int k = 0; k < 5; ++k) total[k] += (t[k + 1] - t[k]) / 1000.0;
  }
  Rcpp::NumericVector mean(total.begin(), total.end());
  for (double& m : mean) m *= 1.0 / n_reps;
  mean.attr("names") = Rcpp::CharacterVector::create(
      "pool_splits", "transfer_dist_mat", "compute_td", "compat_mat", "greedy");
  return mean;
}
