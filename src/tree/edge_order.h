// Row orders of a checked tree: ape's cladewise order, in which each node's
// subtree is one block of rows after the row entering it and children keep
// their row order, and the rerooting that makes clusters splits.
#ifndef PALVETRA_TREE_EDGE_ORDER_H
#define PALVETRA_TREE_EDGE_ORDER_H

#include "tree/edge_input.h"

#include <memory>
#include <vector>

namespace rooted {

// Whether the rows are already in cladewise order; `open` is work space.
bool isCladewise(EdgeList const& tree, std::vector<int>& open);

// Puts the rows (and lengths) in cladewise order, as ape's
// reorder(tree, "cladewise") does; node numbers stay. `work` is work space.
void putCladewise(EdgeList& tree, std::vector<int>& work);
void putCladewise(EdgeList& tree);

// Numbers the inner nodes nTip + 1, nTip + 2, ... in the order the rows
// reach them (the root first), as ape numbers a tree in cladewise order.
void numberInnerNodes(EdgeList& tree);

// The tree with its root ignored, rooted again at the node next to tip 1:
// rows in cladewise order, root nTip + 1, inner nodes numbered in preorder,
// no node left with two neighbours (a two-child root disappears and its
// two edges become one, lengths summed). Its clusters are then the sides
// of its splits away from tip 1. Needs nTip >= 3.
EdgeList rootAtFirstTip(EdgeList const& tree);

// Work arrays of rootAtFirstTip, reused from one tree to the next.
struct RerootScratch {
  struct Work;
  std::unique_ptr<Work> work;
  RerootScratch();
  ~RerootScratch();
  RerootScratch(RerootScratch&&) noexcept;
  RerootScratch& operator=(RerootScratch&&) noexcept;
};

// The same into `out`, with the scratch's arrays.
void rootAtFirstTip(EdgeList const& tree, RerootScratch& scratch, EdgeList& out);

}  // namespace rooted

#endif
