// The input trees of the frequency difference consensus, held compactly
// until a filter or merge needs one as a linked tree, with the frequency
// of every cluster.
#ifndef PALVETRA_FREQUENCY_INPUT_TREES_H
#define PALVETRA_FREQUENCY_INPUT_TREES_H

#include "frequency/linked_tree.h"
#include "tree/edge_input.h"

#include <vector>

namespace frequency {

// One node of an input tree. The nodes are in preorder, and of every inner
// node's children (in row order) the first with the most tips has swapped
// places with the first child, as the filter orders them.
struct InputNode {
  int parent;   // kNone at the root
  int label;    // 0-based tip label, -1 for an inner node
  int cluster;  // id of the node's tip set among all input clusters
  int degree;   // children
};

struct InputTrees {
  std::vector<std::vector<InputNode>> trees;
  std::vector<int> frequency;  // by cluster id: nodes over all trees with it
  int nTip = 0;
};

// Reads every checked edge list, names the clusters and counts them.
InputTrees readInputTrees(std::vector<rooted::EdgeList> const& edges, int nTip);

// The tree as a renumbered linked tree with frequencies, reusing the
// storage of `out`.
void expandTree(InputTrees const& inputs, int i, LinkedTree& out);

}  // namespace frequency

#endif
