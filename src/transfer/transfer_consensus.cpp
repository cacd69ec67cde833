// The transfer consensus driver: run the sequence and hand the selection
// back to R with the pooled splits.
#include "transfer/transfer_consensus.h"

#include "transfer/transfer_run.h"
#include "transfer/transfer_tables.h"

#include <cmath>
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
  // Whole words are exported, so the width is a multiple of eight: two words per split give 16
  // columns. An empty pool gives a 0 x 0 matrix.
  const int n_bytes = n == 0 ? 0 : 8 * pool.n_words;
  Rcpp::RawMatrix raw(n, n_bytes);
  for (std::int32_t s = 0; s < n; ++s) {
    std::uint64_t const* words = pool.split(s);
    // Shifting takes the lowest byte first whatever the machine's byte order: byte 10 is word 1
    // shifted right by 16, and the cast keeps the low eight bits.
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
                                  SEXP normalize, SEXP best_improvement,
                                  SEXP init_majority, int n_threads) {
  char const* routine = "cpp_transfer_consensus";
  const transfer::TransferOptions options =
      transfer::read_options(normalize, best_improvement, init_majority, routine);
  const transfer::TransferRun run = transfer::run_transfer(
      split_list, n_tip, options, n_threads, routine, nullptr);
  return selection_result(run.pool, run.included);
}

double transfer_table_budget_internal(double bytes) {
  // NaN stands for no budget set and goes back to R as NA. Since set_table_budget treats NA as no
  // budget, passing the returned value back restores the earlier state.
  const double before = transfer::set_table_budget(bytes);
  return std::isnan(before) ? NA_REAL : before;
}
