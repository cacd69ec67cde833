// The transfer consensus driver: pool the splits, build the three tables on
// the requested threads, run the selection and hand it back to R.
#include "transfer/transfer_consensus.h"

#include "transfer/greedy_transfer.h"
#include "transfer/split_pool.h"
#include "transfer/transfer_tables.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using transfer::SplitPool;

Rcpp::List selection_result(SplitPool const& pool,
                            std::vector<std::uint8_t> const& included) {
  const std::int32_t n = pool.n_splits;
  Rcpp::LogicalVector flags(n);
  for (std::int32_t s = 0; s < n; ++s) flags[s] = included[s] != 0;
  const int n_bytes = n == 0 ? 0 : 8 * pool.n_words;
  Rcpp::RawMatrix raw(n, n_bytes);
  for (std::int32_t s = 0; s < n; ++s) {
    std::uint64_t const* words = pool.split(s);
    for (int b = 0; b < n_bytes; ++b)
      raw(s, b) = static_cast<Rbyte>(words[b / 8] >> (8 * (b % 8)));
  }
  Rcpp::IntegerVector light(pool.light_side.begin(), pool.light_side.end());
  return Rcpp::List::create(Rcpp::Named("included") = flags,
                            Rcpp::Named("raw_splits") = raw,
                            Rcpp::Named("light_side") = light);
}

}  // namespace

Rcpp::List cpp_transfer_consensus(Rcpp::List split_list, int n_tip,
                                  bool normalize, bool best_improvement,
                                  bool init_majority, int n_threads) {
  char const* routine = "cpp_transfer_consensus";
  transfer::check_thread_count(n_threads, routine);
  transfer::TransferTables tables;
  tables.pool = transfer::pool_splits(split_list, n_tip, routine);
  SplitPool const& pool = tables.pool;
  if (pool.n_splits == 0) return selection_result(pool, {});
  transfer::check_table_memory(pool.n_splits, routine);
  tables.td = transfer::transfer_dist_mat(pool, n_threads);
  tables.split_cost = transfer::compute_td(tables.td, pool, normalize, n_threads);
  tables.compat = transfer::compat_mat(pool, n_threads);
  const std::vector<std::uint8_t> included =
      transfer::greedy(tables, static_cast<int>(split_list.size()), normalize,
                       best_improvement, init_majority);
  return selection_result(pool, included);
}
