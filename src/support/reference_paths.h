// The reference tree of a support computation, cut into heavy paths.
#ifndef PALVETRA_SUPPORT_REFERENCE_PATHS_H
#define PALVETRA_SUPPORT_REFERENCE_PATHS_H

#include "tree/edge_input.h"

#include <vector>

namespace support {

// Node arrays are indexed by the reference's node numbers (tips 1..nTip);
// numbers the tree does not use have size 0. leafOrder lists the tips in
// preorder (tip t at position[t]), so the tips below node v are the run
// leafOrder[leafBegin[v] .. leafBegin[v] + size[v]). The nodes whose runs
// start at position i are startNode[startBegin[i] .. startBegin[i + 1]), by
// increasing size: a tip set of a bootstrap tree is a split of the
// reference exactly when its positions form one of these runs (or the rest
// of the tips do). Heavy path k runs from its bottom tip up to its top:
// pathNode[pathBegin[k] .. pathBegin[k + 1]). The children of v other than
// its heavy child (the one with the most tips, the first of equals) are
// lightChild[lightBegin[v] .. lightBegin[v + 1]).
struct ReferencePaths {
  int nTip = 0;
  int root = 0;
  std::vector<int> size;
  std::vector<int> leafOrder;
  std::vector<int> leafBegin;
  std::vector<int> position;
  std::vector<int> startBegin;
  std::vector<int> startNode;
  std::vector<int> pathBegin;
  std::vector<int> pathNode;
  std::vector<int> lightBegin;
  std::vector<int> lightChild;

  int paths() const { return static_cast<int>(pathBegin.size()) - 1; }
};

ReferencePaths referencePaths(rooted::EdgeList const& tree);

// The node of the reference whose tips are the positions first .. first +
// size - 1, or 0 when there is none.
int nodeOfRun(ReferencePaths const& reference, int first, int size);

// The smaller side of the split below node v of a tree on nTip tips.
inline int lightSide(int size, int nTip) {
  return size < nTip - size ? size : nTip - size;
}

}  // namespace support

#endif
