// The distinct splits of a list of trees given as raw split matrices, kept
// byte-wise as they arrive, with their tree counts, light sides and tip lists.
#ifndef PALVETRA_QUARTET_SPLIT_POOL_H
#define PALVETRA_QUARTET_SPLIT_POOL_H

#include <Rcpp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quartet {

// A split's marked side over at most 128 tips: tip t (0-based) is bit t % 64
// of word t / 64. Canonical sides never hold tip 0 and have no bit set at or
// beyond n_tip.
using TipSet = std::array<std::uint64_t, 2>;

// The tips 0 .. n_tip - 1 outside a set.
inline TipSet other_side(TipSet const& set, int n_tip) {
  TipSet out{0, 0};
  for (int w = 0; w < 2; ++w) {
    const int bits = n_tip - 64 * w;
    const std::uint64_t all =
        bits >= 64 ? ~0ULL : bits <= 0 ? 0ULL : (1ULL << bits) - 1;
    out[w] = all & ~set[w];
  }
  return out;
}

struct QuartetSplitPool {
  std::int32_t n_splits = 0;
  std::int32_t n_bytes = 0;
  std::int32_t n_tip = 0;
  // n_splits x n_bytes, row-major; byte b of a row holds tips 8b .. 8b + 7,
  // least significant bit first; canonical (tip 0 unmarked, spare bits 0).
  std::vector<std::uint8_t> bytes;
  std::vector<std::int32_t> counts;      // trees that contain the split
  std::vector<std::int32_t> light_side;  // size of the smaller side
  std::vector<std::vector<std::int16_t>> split_tips;  // marked tips, increasing
  // Per input tree: the distinct pool indices of its rows, in order of first
  // appearance.
  std::vector<std::vector<std::int32_t>> tree_members;
  std::vector<TipSet> sides;  // the canonical bytes again, as two words

  std::uint8_t const* split(std::int32_t s) const {
    return bytes.data() + static_cast<std::size_t>(s) * n_bytes;
  }
};

// Pools every row of every tree in list order; pool indices follow first
// appearance. Stops with "<routine>: ..." on an empty list or a matrix with
// rows whose column count is not ceil(n_tip / 8). Expects 4 <= n_tip <= 100.
// Polls for a user interrupt every 256 trees.
QuartetSplitPool pool_splits(Rcpp::List const& split_list, int n_tip,
                             char const* routine);

}  // namespace quartet

#endif
