// Which splits of tree 1 cross which splits of tree 2 within one part: two
// splits cross when they share a tip and neither holds the other. Rows are
// bit rows over the part's tree-2 splits, (q + 63) / 64 words each.
#ifndef PALVETRA_BHV_PART_CONFLICTS_H
#define PALVETRA_BHV_PART_CONFLICTS_H

#include "bhv/bhv_tree.h"
#include "bhv/split_layout.h"
#include "bhv/tree_parts.h"

#include <vector>

namespace bhv {

struct ConflictWorkspace {
  std::vector<Word> chain, meet, contain, outside, suffix, prefix;
  std::vector<int> leafAncestor, childStart, children, fill;
};

// Part k of two nested trees, from the hierarchies alone: for each tree-1
// split x, the bit rows of the tree-2 splits that meet x, that hold x and
// that reach outside x are unions and intersections of its children's rows,
// so every row costs a few word operations per child.
void nestedConflicts(TreeParts const& parts, int k, SplitLayout const& layout1,
                     SplitLayout const& layout2, int nTip, ConflictWorkspace& ws,
                     std::vector<Word>& rows);

// Part k of any two split sets, one pair of splits at a time: the tips they
// share counted with the processor's population count where it has one.
void pairwiseConflicts(TreeParts const& parts, int k, Tree const& tree1,
                       SplitLayout const& layout1, Tree const& tree2,
                       SplitLayout const& layout2, std::vector<Word>& rows);

}  // namespace bhv

#endif
