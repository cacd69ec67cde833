#include "adams/adams_tree_index.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace adams {

AdamsTreeIndex buildAdamsTreeIndex(rooted::Tree const& tree) {
  AdamsTreeIndex index;
  index.nTip = tree.nTip;
  index.tipRank.assign(static_cast<std::size_t>(tree.nTip) + 1, -1);
  index.tipOrder.reserve(tree.nTip);
  std::vector<int> gapDepth;
  gapDepth.reserve(tree.nTip);

  // Depth-first walk, children in list order; (node, position of the child
  // being explored, -1 on entry). Between two tips the walk climbs to their
  // last common ancestor and no higher, so the shallowest depth it returns
  // to in between is that ancestor's.
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(tree.root, -1);
  int shallowest = INT_MAX;
  while (!stack.empty()) {
    auto& top = stack.back();
    int v = top.first;
    int depth = static_cast<int>(stack.size()) - 1;
    int tip = tree.label[v];
    if (tip > 0) {
      if (!index.tipOrder.empty()) gapDepth.push_back(shallowest);
      index.tipRank[tip] = static_cast<int>(index.tipOrder.size());
      index.tipOrder.push_back(tip);
      shallowest = INT_MAX;
      stack.pop_back();
      continue;
    }
    shallowest = std::min(shallowest, depth);
    int next = top.second + 1;
    if (next < static_cast<int>(tree.children[v].size())) {
      top.second = next;
      stack.emplace_back(tree.children[v][next], -1);
    } else {
      stack.pop_back();
    }
  }

  const int G = static_cast<int>(gapDepth.size());
  index.gaps = G;
  index.logTable.assign(static_cast<std::size_t>(G) + 1, 0);
  for (int i = 2; i <= G; ++i) index.logTable[i] = index.logTable[i / 2] + 1;
  const int rows = G > 0 ? index.logTable[G] + 1 : 0;
  index.sparse.resize(static_cast<std::size_t>(rows) * G);
  std::copy(gapDepth.begin(), gapDepth.end(), index.sparse.begin());
  for (int j = 1; j < rows; ++j) {
    const std::size_t row = static_cast<std::size_t>(j) * G;
    const std::size_t below = row - G;
    const int half = 1 << (j - 1);
    for (int r = 0; r + (1 << j) <= G; ++r)
      index.sparse[row + r] =
          std::min(index.sparse[below + r], index.sparse[below + r + half]);
  }
  return index;
}

}  // namespace adams
