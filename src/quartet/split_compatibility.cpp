/*
 * Finds the conflicts of one split by a linear scan of the pool, refilling a buffer the caller can
 * reuse.
 */
#include "quartet/split_compatibility.h"

#include <cstddef>

namespace quartet {

void incompatible_with(QuartetSplitPool const& pool, std::int32_t n,
                       std::vector<std::int32_t>& out) {
  out.clear();
  TipSet const& side = pool.sides[n];
  // Split n needs no skipping: nothing of a side lies outside itself, so it passes as compatible.
  for (std::int32_t k = 0; k < pool.n_splits; ++k)
    if (!compatible(pool.sides[k], side)) out.push_back(k);
}

}  // namespace quartet
