// How every input tree resolves every quartet.
#ifndef PALVETRA_QUARTET_QUARTET_TALLY_H
#define PALVETRA_QUARTET_QUARTET_TALLY_H

#include "quartet/split_pool.h"

#include <cstdint>
#include <vector>

namespace quartet {

// quartet_counts: C(n_tip, 4) x 4 int32, row-major, entry 4q + h = number of
// trees whose first row that resolves quartet q gives state h (h = 0: no row
// resolves it; 1: ad|bc; 2: ac|bd; 3: ab|cd for tips a < b < c < d), so each
// quartet's four entries sum to the number of trees.
//
// Read from the pool: a tree's distinct splits in order of first appearance
// resolve a quartet first where its rows do, and a split's complement or a
// repeat resolves it alike. Polls for a user interrupt once per tree and
// within long stretches.
std::vector<std::int32_t> tally_quartets(QuartetSplitPool const& pool,
                                         int n_trees);

}  // namespace quartet

#endif
