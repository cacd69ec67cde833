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
// tree nodes, top to bottom from left to right. "own" is the offset
// |C| - 2|A n C| of the path nodes below, "hang" that of every node in the
// subtrees hanging off them. A tip joining A lowers the own offsets of its
// ancestors only, so own values carry lazy adds and hang values do not:
// ownMin includes this node's add but not the adds of the nodes above it;
// hangMin and hangMax are exact.
struct RangeNode {
  int parent = -1;
  int left = -1;
  int right = -1;
  int add = 0;
  int ownMin = 0;
  int ownMax = 0;
  int hangMin = 0;
  int hangMax = 0;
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
  int lowest = 0;   // smallest offset over the whole tree
  int highest = 0;  // largest offset over the whole tree

  // Scratch of the preparation, kept to reuse its storage tree after tree.
  std::vector<int> first, child, left, right, size, stack, pathNodes,
      pathStart, attach, prefix;
};

// Prepares `paths` for `tree` with A empty, reusing its storage.
void prepareBootstrapPaths(rooted::EdgeList const& tree, BootstrapPaths& paths);

// Puts `tip` into A (`joins`) or takes it out again, which changes the
// offset of every cluster holding it by 2, and updates lowest and highest.
// Returns the number of range nodes visited.
std::int64_t moveTip(BootstrapPaths& paths, int tip, bool joins);

}  // namespace support

#endif
