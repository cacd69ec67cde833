#include "quartet/quartet_search.h"

#include <algorithm>
#include <numeric>

namespace quartet {

// std::sort is an unstable introsort (median-of-three quicksort down to
// ranges of 16, heap sort past 2 floor(log2 N) levels, one final insertion
// sort); equal counts keep whatever order it leaves.
std::vector<std::int32_t> visit_order(QuartetSplitPool const& pool) {
  std::vector<std::int32_t> order(pool.n_splits);
  std::iota(order.begin(), order.end(), 0);
  std::vector<std::int32_t> const& counts = pool.counts;
  std::sort(order.begin(), order.end(),
            [&](std::int32_t x, std::int32_t y) { return counts[x] > counts[y]; });
  return order;
}

}  // namespace quartet
