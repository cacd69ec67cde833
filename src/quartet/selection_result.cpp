/*
 * Turns a finished selection over the split pool into plain R vectors and a matrix, all indexed by
 * pool position so that R can match them row by row.
 */
#include "quartet/selection_result.h"

namespace quartet {

Rcpp::List selection_result(QuartetSplitPool const& pool,
                            std::vector<std::uint8_t> const& included) {
  const std::int32_t n = pool.n_splits;
  Rcpp::LogicalVector flags(n);
  for (std::int32_t s = 0; s < n; ++s) flags[s] = included[s] != 0;
  // The pool keeps its byte width even when no tree had a row, so the width is forced to 0 here to
  // give a 0 x 0 matrix.
  const int n_bytes = n == 0 ? 0 : pool.n_bytes;
  Rcpp::RawMatrix raw(n, n_bytes);
  for (std::int32_t s = 0; s < n; ++s) {
    std::uint8_t const* split = pool.split(s);
    // The pool stores rows one after another while an R matrix is stored by column, so the bytes
    // go over cell by cell.
    for (int b = 0; b < n_bytes; ++b) raw(s, b) = split[b];
  }
  Rcpp::IntegerVector light(pool.light_side.begin(), pool.light_side.end());
  return Rcpp::List::create(Rcpp::Named("included") = flags,
                            Rcpp::Named("raw_splits") = raw,
                            Rcpp::Named("light_side") = light);
}

}  // namespace quartet
