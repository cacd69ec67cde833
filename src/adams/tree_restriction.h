// One input tree restricted to a tip set S, reduced to what the layers of
// the Adams consensus read: where each tip of S hangs off the restricted
// tree's heavy path, and the tips in the order the path meets them.
#ifndef PALVETRA_ADAMS_TREE_RESTRICTION_H
#define PALVETRA_ADAMS_TREE_RESTRICTION_H

#include "adams/adams_tree_index.h"

#include <vector>

namespace adams {

// Buffers of one restriction, kept between calls so that restricting k trees
// to many small sets allocates nothing after the first few.
struct RestrictionWork {
  std::vector<int> nodes;     // per position: tree node, in preorder
  std::vector<int> sortKeys;  // radix sort buffer
  std::vector<int> sortSpare;
  std::vector<int> end;       // per position: one past its last descendant
  std::vector<int> tipCount;  // per position: tips of S below it
  std::vector<int> stack;
  std::vector<int> path;      // positions P0 (root) .. P(m-1) (a tip)
  std::vector<int> bucket;
};

// Restricts the tree of `index` to the s >= 2 tips of `list` (in the tree's
// depth-first order). The restricted nodes are named by their preorder
// positions 0, 1, ... For every tip x of S, with P0 .. P(m-1) the heavy path
// from the restricted root to a tip:
//   pathIndex[x] = j + 1 and sideRoot[x] = c when x lies below the child c
//   of Pj that is not on the path; pathIndex[x] = m and sideRoot[x] = x's
//   own position for the path's tip.
// heavyChild[t] = position of Pt for t = 1 .. m-1 (the child through which
// the path leaves P(t-1)); heavyChild has s slots. order receives the tips
// of S by ascending pathIndex; tips of one pathIndex come in the reverse of
// their order in `reference`.
void restrictTree(AdamsTreeIndex const& index, int const* list,
                  int const* reference, int s, int* pathIndex, int* sideRoot,
                  int* heavyChild, int* order, RestrictionWork& work);

}  // namespace adams

#endif
