// The majority-rule tree of a clade table: the clusters (splits) in more
// than a proportion p of the trees, or in all of them.
#ifndef PALVETRA_CLADES_MAJORITY_TREE_H
#define PALVETRA_CLADES_MAJORITY_TREE_H

#include "clades/clade_table.h"

#include <vector>

namespace clades {

// Rows in depth-first preorder: tips 1..nTip, inner nodes numbered from
// nTip + 1 (the root) in the order the rows reach them, children in order of
// their smallest tip. count[k] is the trees holding inner node nTip + 1 + k's
// cluster (every tree for the root).
struct MajorityTree {
  std::vector<int> parent, child, count;
};

// For p >= 0.5 the kept clusters are pairwise compatible (two of them share
// a tree), so they form one tree.
MajorityTree majorityTree(CladeTable const& table, std::vector<rooted::EdgeList> const& trees,
                          double p);

}  // namespace clades

#endif
