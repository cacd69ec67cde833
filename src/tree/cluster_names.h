// Clusters and splits named by their tip-key sums (tree/cluster_key.h),
// which each tree adds up from its rows in one backward pass. A split is
// named by its side away from tip 1: the other side's key is the whole
// set's minus this one's.
#ifndef PALVETRA_TREE_CLUSTER_NAMES_H
#define PALVETRA_TREE_CLUSTER_NAMES_H

#include "tree/cluster_key.h"
#include "tree/edge_input.h"

#include <vector>

namespace rooted {

// The key, size and tip-1 membership of every node's cluster; node arrays
// are reused from one tree to the next.
struct NodeClusters {
  std::vector<ClusterKey> key;
  std::vector<int> size;
  std::vector<unsigned char> holdsFirstTip;
};

// Fills `out` for every node of the tree (rows in any order).
void addUpClusters(EdgeList const& tree, std::vector<ClusterKey> const& tipKey,
                   NodeClusters& out);

struct Named {
  ClusterKey key;
  int size;
};

// Node v's cluster, or with `splits` the side of its split away from tip 1.
inline Named nameOf(NodeClusters const& c, int v, bool splits, ClusterKey const& whole,
                    int nTip) {
  if (!splits || !c.holdsFirstTip[v]) return {c.key[v], c.size[v]};
  return {ClusterKey{whole.a - c.key[v].a, whole.b - c.key[v].b}, nTip - c.size[v]};
}

}  // namespace rooted

#endif
