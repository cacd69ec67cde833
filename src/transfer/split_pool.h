// The distinct splits of a list of trees given as raw split matrices, each
// stored canonically as 64-bit words (tip 1 on the unmarked side, bits
// beyond the last tip cleared) with its occurrence count, light side and
// the trees it occurs in.
#ifndef PALVETRA_TRANSFER_SPLIT_POOL_H
#define PALVETRA_TRANSFER_SPLIT_POOL_H

#include <Rcpp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace transfer {

struct SplitPool {
  std::int32_t n_splits = 0;
  std::int32_t n_words = 0;
  std::int32_t n_tip = 0;
  std::uint64_t last_mask = 0;
  std::vector<std::uint64_t> words;  // n_splits x n_words, row-major
  std::vector<std::int32_t> counts;      // input rows pooled into each split
  std::vector<std::int32_t> light_side;  // size of the smaller side
  // Per input tree, the distinct pool indices of its rows in order of first
  // appearance.
  std::vector<std::vector<std::int32_t>> tree_members;

  std::uint64_t const* split(std::int32_t s) const {
    return words.data() + static_cast<std::size_t>(s) * n_words;
  }
};

// Pools the splits of every tree in list order; pool indices follow first
// appearance. Stops with "<routine>: ..." when n_tip < 1, the list is empty,
// or a matrix with rows does not have ceil(n_tip / 8) columns.
SplitPool pool_splits(Rcpp::List const& split_list, int n_tip,
                      char const* routine);

}  // namespace transfer

#endif
