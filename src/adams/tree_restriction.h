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
  std::vector<int> rank;        // per list entry: the tip's rank in the tree
  // Nodes as built: 0 .. s-1 the tips in list order, s .. the inner nodes.
  std::vector<int> depth;       // per built inner node (index - s)
  std::vector<int> firstChild;  // per built node, -1 if none
  std::vector<int> lastChild;
  std::vector<int> nextSibling;
  std::vector<int> spine;       // inner nodes open on the right, by depth
  // The restricted tree by preorder position.
  std::vector<int> label;       // tip label, 0 for an inner node
  std::vector<int> end;         // one past its last descendant
  std::vector<int> tipCount;    // tips below it
  std::vector<int> walk;
  std::vector<int> path;        // positions P0 (root) .. P(m-1) (a tip)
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
