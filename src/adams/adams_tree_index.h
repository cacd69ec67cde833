// Per-tree query index of the Adams consensus: an Euler tour with a sparse
// table over its depths, so the last common ancestor of any two nodes is a
// constant-time lookup, and the tips in the tree's depth-first order.
#ifndef PALVETRA_ADAMS_ADAMS_TREE_INDEX_H
#define PALVETRA_ADAMS_ADAMS_TREE_INDEX_H

#include "tree/rooted_tree.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace adams {

struct AdamsTreeIndex {
  int nTip = 0;
  int nNode = 0;
  int root = 0;
  std::vector<int> label;     // per node: tip label 1..nTip, 0 if internal
  std::vector<int> leafNode;  // per label 1..nTip: node carrying it
  std::vector<int> tour;       // per tour position: node
  std::vector<int> tourDepth;  // per tour position: depth of that node
  std::vector<int> first;      // per node: first tour position, -1 if unreached
  std::vector<int> last;       // per node: last tour position, -1 if unreached
  std::vector<int> logTable;   // per length 1..L: floor(log2(length))
  // Row j, column i (at j * L + i): tour position of the smallest depth
  // among positions i .. i + 2^j - 1; a row holds L - 2^j + 1 valid columns.
  //   row 0: 0 1 2 ... L-1   (identity)
  //   row 1: min(0,1) min(1,2) ... min(L-2,L-1)
  std::vector<int> sparse;
  int tourLength = 0;  // L
  std::vector<int> tipOrder;  // tip labels in depth-first order

  // Node u contains node w (u is w or one of its ancestors).
  bool contains(int u, int w) const {
    return first[u] <= first[w] && first[w] <= last[u];
  }

  int lca(int u, int v) const {
    int i = first[u], j = first[v];
    if (i > j) std::swap(i, j);
    int r = logTable[j - i + 1];
    std::size_t row = static_cast<std::size_t>(r) * tourLength;
    int a = sparse[row + i];
    int b = sparse[row + j - (1 << r) + 1];
    return tour[tourDepth[b] < tourDepth[a] ? b : a];
  }
};

// Builds the index of one tree; the tree is not needed afterwards.
AdamsTreeIndex buildAdamsTreeIndex(rooted::Tree const& tree);

}  // namespace adams

#endif
