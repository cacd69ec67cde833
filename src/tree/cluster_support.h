// Support of a tree's clusters in a set of trees on the same tips.
#ifndef PALVETRA_TREE_CLUSTER_SUPPORT_H
#define PALVETRA_TREE_CLUSTER_SUPPORT_H

#include "tree/cluster_key.h"
#include "tree/edge_input.h"

#include <vector>

namespace rooted {

// A cluster named by its tip-key sum and size, with the number of trees
// that hold it.
struct CountedCluster {
  ClusterKey key;
  int size;
  int trees;
};

// Element k: the number of `trees` that hold the cluster of `tree`'s inner
// node nTip + 1 + k, or its split when `splits` is set (a tree holds a
// split with either side below one of its nodes). The root's whole tip set
// is in every tree; numbers no node of `tree` carries get 0.
std::vector<int> clusterSupport(std::vector<EdgeList> const& trees,
                                EdgeList const& tree, bool splits);

// The same from counts taken before: the clusters of `tree` looked up in
// `counted` (0 when absent), out of nTrees trees.
std::vector<int> clusterSupport(std::vector<CountedCluster> const& counted, int nTrees,
                                EdgeList const& tree, bool splits);

}  // namespace rooted

#endif
