// Support of a tree's clusters read off a count of a sample's clusters, so
// that the sample need not be held to give a result its support.
#ifndef PALVETRA_SAMPLE_COUNTED_SUPPORT_H
#define PALVETRA_SAMPLE_COUNTED_SUPPORT_H

#include <vector>

#include "compat/greedy_clusters.h"
#include "tree/edge_input.h"

namespace sample {

// Element k: the counted trees that hold the cluster of `tree`'s inner node
// nTip + 1 + k, or its split when `splits` is set (the trees were then
// counted rooted next to tip 1, so that each split is counted by its side
// away from tip 1): what rooted::clusterSupport gives over the same trees.
std::vector<int> countedSupport(greedy::ClusterCollector const& counts,
                                rooted::EdgeList const& tree, bool splits);

}  // namespace sample

#endif
