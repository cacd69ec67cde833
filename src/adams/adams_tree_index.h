// Per-tree query index of the Adams consensus. Restricting a tree to a tip
// set needs only the depths of the last common ancestors of tips that are
// neighbours in the tree's depth-first order: the tips of ranks a < b have
// their last common ancestor at the smallest such depth between them, which
// a sparse table gives in constant time.
#ifndef PALVETRA_ADAMS_ADAMS_TREE_INDEX_H
#define PALVETRA_ADAMS_ADAMS_TREE_INDEX_H

#include "tree/rooted_tree.h"

#include <cstddef>
#include <vector>

namespace adams {

struct AdamsTreeIndex {
  int nTip = 0;
  std::vector<int> tipRank;   // per label 1..nTip: rank 0..nTip-1
  std::vector<int> tipOrder;  // per rank: tip label (depth-first order)
  int gaps = 0;               // G = nTip - 1 neighbouring pairs
  std::vector<int> logTable;  // per length 1..G: floor(log2(length))
  // Row j, column r (at j * G + r): smallest depth (root 0) of the last
  // common ancestor of the tips of ranks q and q + 1, over q = r ..
  // r + 2^j - 1; a row holds G - 2^j + 1 valid columns.
  //   row 0: gap 0, gap 1, ..., gap G-1   (the neighbours' own depths)
  //   row 1: min(gap 0, gap 1), min(gap 1, gap 2), ...
  std::vector<int> sparse;

  // Depth of the last common ancestor of the tips of ranks a < b.
  int lcaDepth(int a, int b) const {
    int r = logTable[b - a];
    std::size_t row = static_cast<std::size_t>(r) * gaps;
    int left = sparse[row + a];
    int right = sparse[row + b - (1 << r)];
    return right < left ? right : left;
  }
};

// Builds the index of one tree; the tree is not needed afterwards.
AdamsTreeIndex buildAdamsTreeIndex(rooted::Tree const& tree);

}  // namespace adams

#endif
