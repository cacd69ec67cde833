// TreeAnnotator's common-ancestor heights: for each node of a target tree,
// the height, in a sampled tree, of the most recent common ancestor of the
// node's tips.
#ifndef PALVETRA_CLADES_COMMON_ANCESTOR_HEIGHTS_H
#define PALVETRA_CLADES_COMMON_ANCESTOR_HEIGHTS_H

#include "clades/clade_table.h"
#include "tree/edge_input.h"

#include <vector>

namespace clades {

// The target's rows in depth-first preorder (their reverse is a postorder);
// the rest is scratch reused tree after tree.
struct CommonAncestorHeights {
  int nTip = 0;
  int slots = 0;  // target node numbers 0..slots-1 (0 unused)
  std::vector<int> targetParent, targetChild;
  // per sampled tree
  std::vector<int> rows, first, byParent, stack;
  std::vector<int> position, leafAt, between, sparse, low, high;
};

CommonAncestorHeights commonAncestorsOf(rooted::EdgeList const& target);

// Writes, for each target node v, the height in one sampled tree (read with
// heights) of its tips' common ancestor to height[v] (NaN for node numbers
// the target does not use). That ancestor is the shallowest node between
// the first and the last of the tips in the tree's depth-first leaf order,
// found in a sparse table of the ancestors of neighbouring leaves.
void commonAncestorHeights(CommonAncestorHeights& ca, rooted::EdgeList const& tree,
                           TreeClusters const& clusters, double* height);

}  // namespace clades

#endif
