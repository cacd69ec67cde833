// The array-based rooted tree shared by the greedy, loose, majority-rule-plus,
// Adams and R* consensus methods.
#ifndef PALVETRA_TREE_ROOTED_TREE_H
#define PALVETRA_TREE_ROOTED_TREE_H

#include "tree/edge_input.h"

#include <cstddef>
#include <string>
#include <vector>

namespace rooted {

// Every per-node and per-tip array of a tree, and every work array the
// consensus methods index alongside one, has this many slots beyond its
// count; the methods use them as sentinels.
constexpr int kSpareSlots = 5;

// Slots of an array for `count` nodes or tips, in size_t so that a count
// near INT_MAX cannot wrap.
inline std::size_t slotCount(int count) {
  return static_cast<std::size_t>(count) + kSpareSlots;
}

// Every node is an index 0..nNode-1; per-tip arrays are indexed by tip label
// or rank (1..nTip).
struct Tree {
  int nTip;
  int nNode;
  int root = 0;
  std::vector<int> leafNode;      // by label: node carrying the label
  std::vector<int> leafRank;      // by label: depth-first rank of the tip
  std::vector<int> clusterLeft;   // cluster table row: smallest rank
  std::vector<int> clusterRight;  // cluster table row: largest rank
  std::vector<int> clusterNode;   // cluster table row: node, -1 if empty
  std::vector<unsigned char> rowFlag;  // per cluster table row, for callers
  std::vector<int> label;      // per node: tip label, 0 for internal nodes
  std::vector<int> leafCount;  // per node: tips in the subtree
  std::vector<int> minRank;    // per node: smallest tip rank below
  std::vector<int> maxRank;    // per node: largest tip rank below
  std::vector<int> parent;     // per node: parent, -1 for the root/unused
  std::vector<int> nodeMark;   // per node: mark used by majority-rule-plus
  std::vector<std::vector<int>> children;  // per node, in insertion order

  Tree(int nTip, int nNode);

  // Numbers the tips in depth-first order and fills leafCount, minRank,
  // maxRank and the cluster table.
  void precompute();

  // Topology as Newick text: tip labels only, no ";".
  std::string newick() const;
};

// Reads one checked tree: node number k is node index k - 1, tip label i
// is node i - 1, children in row order, root = the tree's root.
Tree buildTreeFromEdge(EdgeList const& edge);

// The same reading into an existing tree, reusing its storage; for callers
// that read many trees one after another.
void buildTreeFromEdge(EdgeList const& edge, Tree& tree);

// Gives the tree the sizes and initial values of Tree(nTip, nNode), keeping
// the arrays' storage.
void resetTree(Tree& tree, int nTip, int nNode);

// Extends the node arrays to nNode nodes; the nodes added (and the spare
// slots) take their initial values, the others keep theirs.
void growTree(Tree& tree, int nNode);

// Newick text of the star tree on the tips 1..nTip: "(1,2,...,nTip)", and
// "()" without tips.
std::string starNewick(int nTip);

}  // namespace rooted

#endif
