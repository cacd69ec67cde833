// TreeAnnotator's common-ancestor heights: for each node of a target tree,
// the height, in each sampled tree, of the most recent common ancestor of
// the node's tips, summed over the trees.
#ifndef PALVETRA_CLADES_COMMON_ANCESTOR_HEIGHTS_H
#define PALVETRA_CLADES_COMMON_ANCESTOR_HEIGHTS_H

#include "clades/clade_table.h"
#include "tree/edge_input.h"

#include <vector>

namespace clades {

// The target's rows children-last (target postorder is their reverse) and
// the sums per target node; the rest is scratch reused tree after tree.
struct CommonAncestorHeights {
  int nTip = 0;
  std::vector<int> targetParent, targetChild;  // target rows in depth-first preorder
  std::vector<double> sum;                     // per target node
  // per sampled tree
  std::vector<int> rows, first, byParent, stack;
  std::vector<int> position, leafAt, between, sparse, low, high;
};

CommonAncestorHeights commonAncestorsOf(rooted::EdgeList const& target);

// Adds one sampled tree (read with heights): each target node's tips have
// their common ancestor at the shallowest node between the first and the
// last of them in the tree's depth-first leaf order, found in a sparse table
// of the ancestors of neighbouring leaves.
void addCommonAncestorHeights(CommonAncestorHeights& ca, rooted::EdgeList const& tree,
                              TreeClusters const& clusters);

}  // namespace clades

#endif
