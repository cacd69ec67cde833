// A bootstrap tree prepared for the transfer index: for a growing tip set
// A, the smallest and largest |C| - 2|A n C| over the clusters C of its
// nodes, kept up to date as single tips join or leave A.
#ifndef PALVETRA_SUPPORT_BOOTSTRAP_PATHS_H
#define PALVETRA_SUPPORT_BOOTSTRAP_PATHS_H

#include "tree/edge_input.h"

#include <cstdint>
#include <vector>

namespace support {

// A node of the range tree over one heavy path. Leaves stand for the path's
// tree nodes, top to bottom from left to right; an inner node's left child
// is the node right after it, so only the right child is stored (-1 at a
// leaf). "own" is the offset |C| - 2|A n C| of the path nodes below, "hang"
// that of every node in the subtrees hanging off them. A tip joining A
// lowers the own offsets of its ancestors only, so own values carry lazy
// adds and hang values do not: ownMin includes this node's add but not the
// adds of the nodes above it; hangMin and hangMax are exact. `touched` is
// set while the node differs from its state with A empty.
struct RangeNode {
  int parent = -1;
  int right = -1;
  int add = 0;
  int ownMin = 0;
  int ownMax = 0;
  int hangMin = 0;
  int hangMax = 0;
  int touched = 0;
};

// The tree is first made binary: a node with children c1..ck (k > 2) keeps
// c1 and an added node holding c2..ck, and so on down; added nodes are not
// clusters of the tree and carry offsets that never win. Node indices are
// the tree's node numbers, then the added nodes. Heavy paths follow the
// child with more tips. Each path's range tree splits its nodes where their
// weights (the tips hanging off each node, one for the bottom tip) balance,
// so a node of weight w lies about log2(W / w) below a root of weight W and
// the walk from a tip to the top of the tree costs O(log nTip) in all.
struct BootstrapPaths {
  int nTip = 0;
  std::vector<int> leafOf;      // tree node -> its leaf in `range`
  std::vector<int> pathOf;      // tree node -> its heavy path
  std::vector<int> pathAttach;  // path -> the tree node its top hangs from, -1 at the root
  std::vector<int> pathRoot;    // path -> the root of its range tree
  std::vector<RangeNode> range;
  std::vector<RangeNode> empty;  // `range` with A empty
  std::vector<int> touched;      // range nodes changed since A was empty
  int root = 0;
  int nNode = 0;  // the tree's largest node number; added nodes lie above
  int lowest = 0;   // smallest offset over the whole tree
  int highest = 0;  // largest offset over the whole tree

  // The binary tree (0: no child), the tips below each of its nodes, its
  // nodes in preorder, its tips in that order, and the place in tipOrder
  // of each node's first tip.
  std::vector<int> left, right, size, order, tipOrder, firstTip;

  // Scratch of the preparation, kept to reuse its storage tree after tree.
  std::vector<int> first, child, next, stack, pathNodes, pathStart, attach, prefix;
};

// Prepares `paths` for `tree` with A empty, reusing its storage.
void prepareBootstrapPaths(rooted::EdgeList const& tree, BootstrapPaths& paths);

// Puts `tip` into A, which lowers the offset of every cluster holding it
// by 2, and updates lowest and highest. Returns the range nodes visited.
std::int64_t addTip(BootstrapPaths& paths, int tip);

// Empties A again, by restoring the range nodes changed since it was
// empty (and their left children, which may have taken lazy adds).
// Returns the nodes restored.
std::int64_t clearTips(BootstrapPaths& paths);

}  // namespace support

#endif
