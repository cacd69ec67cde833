// Robinson-Foulds distances between checked trees on the same tips.
#ifndef PALVETRA_TREE_SPLIT_DISTANCE_H
#define PALVETRA_TREE_SPLIT_DISTANCE_H

#include "tree/edge_input.h"

#include <vector>

namespace rooted {

// For every pair i < j of the trees, in the order of an R dist object: the
// number of non-trivial splits (clusters, when `splits` is false) that one
// tree holds and the other lacks.
std::vector<double> robinsonFouldsDistances(std::vector<EdgeList> const& trees, bool splits);

}  // namespace rooted

#endif
