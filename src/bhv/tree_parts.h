// The splits two trees share cut both trees into the same parts: a split
// the other tree lacks lies in the part of the smallest shared split that
// holds it (part 0 when none does). Splits of different parts never cross,
// so each part has a geodesic problem of its own, and the parts' ratio
// sequences run side by side.
#ifndef PALVETRA_BHV_TREE_PARTS_H
#define PALVETRA_BHV_TREE_PARTS_H

#include "bhv/bhv_tree.h"
#include "bhv/split_layout.h"

#include <vector>

namespace bhv {

struct TreeParts {
  // The common splits: each split of tree 1, in order, takes the first
  // not yet taken split of tree 2 with the same bits; -1 for none.
  std::vector<int> partner1, partner2;
  int count = 0;  // parts, numbered as their splits are met: tree 1's, then tree 2's
  // Per split of tree 1 / tree 2 without a partner (and only for those):
  // its place among its part's splits of that tree, in tree order.
  std::vector<int> local1, local2;
  // Part k's splits of tree 1 are aSplits[aStart[k] .. aStart[k + 1]) in
  // tree order, and the same splits largest first in aBySize; likewise b
  // for tree 2.
  std::vector<int> aStart, aSplits, aBySize, bStart, bSplits, bBySize;
  // Nested trees only: the items right below part k's top, which its
  // splits are made of: tips j as j and common splits i of tree 1 as
  // nTip + i, in leafNodes[leafStart[k] .. leafStart[k + 1]).
  std::vector<int> leafStart, leafNodes;
  bool nested = false;  // both layouts nested

  // scratch: keys and parts of the splits without partner, part numbers by
  // key (valid where partStamp holds this pair's stamp), each part's top
  std::vector<int> key1, key2, part1, part2, partOfKey, partStamp, partTop;
  std::vector<int> listA, listB, fill, commonBySize;
  int stamp = 0;
};

// Matches the common splits and cuts the trees into parts, reusing the
// storage of `parts`. The two trees have the same tips.
void cutIntoParts(Tree const& tree1, SplitLayout const& layout1, Tree const& tree2,
                  SplitLayout const& layout2, TreeParts& parts);

}  // namespace bhv

#endif
