// Pairwise compatibility of pooled splits. Two splits are compatible unless
// all four intersections of their sides hold a tip. For canonical sides A and
// B tip 0 lies outside both, so the test reduces to A & B, A & ~B and ~A & B.
#ifndef PALVETRA_QUARTET_SPLIT_COMPATIBILITY_H
#define PALVETRA_QUARTET_SPLIT_COMPATIBILITY_H

#include "quartet/split_pool.h"

#include <cstdint>
#include <vector>

namespace quartet {

inline bool compatible(TipSet const& a, TipSet const& b) {
  const std::uint64_t both = (a[0] & b[0]) | (a[1] & b[1]);
  const std::uint64_t only_a = (a[0] & ~b[0]) | (a[1] & ~b[1]);
  const std::uint64_t only_b = (b[0] & ~a[0]) | (b[1] & ~a[1]);
  return both == 0 || only_a == 0 || only_b == 0;
}

// One row of the pool's compatibility matrix, as the splits k incompatible
// with split n, increasing. The search reads rows only for the splits it
// moves; the whole N x N matrix is never built, since at 1,000 trees of 100
// tips N reaches ~10^5 and N^2 bytes would not fit in memory.
void incompatible_with(QuartetSplitPool const& pool, std::int32_t n,
                       std::vector<std::int32_t>& out);

}  // namespace quartet

#endif
