#include "adams/adams_tree_index.h"

#include <utility>

namespace adams {

AdamsTreeIndex buildAdamsTreeIndex(rooted::Tree const& tree) {
  AdamsTreeIndex index;
  index.nTip = tree.nTip;
  index.nNode = tree.nNode;
  index.root = tree.root;
  const std::size_t nodes = static_cast<std::size_t>(tree.nNode);
  index.label.assign(tree.label.begin(), tree.label.begin() + nodes);
  index.leafNode.assign(static_cast<std::size_t>(tree.nTip) + 1, -1);
  for (std::size_t v = 0; v < nodes; ++v)
    if (index.label[v] > 0) index.leafNode[index.label[v]] = static_cast<int>(v);
  index.first.assign(nodes, -1);
  index.last.assign(nodes, -1);

  // Euler tour: a node is recorded on entry and again after each child's
  // subtree; (node, position of the child being explored, -1 on entry).
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(tree.root, -1);
  int depth = 0;
  while (!stack.empty()) {
    auto& top = stack.back();
    int v = top.first;
    if (top.second == -1) {
      index.first[v] = static_cast<int>(index.tour.size());
      if (index.label[v] > 0) index.tipOrder.push_back(index.label[v]);
    }
    index.tour.push_back(v);
    index.tourDepth.push_back(depth);
    auto const& kids = tree.children[v];
    int next = top.second + 1;
    if (index.label[v] == 0 && next < static_cast<int>(kids.size())) {
      top.second = next;
      stack.emplace_back(kids[next], -1);
      ++depth;
      continue;
    }
    // v is left: the record just made is its last one. Its parent is
    // recorded again on the next turn, when its frame is on top.
    index.last[v] = static_cast<int>(index.tour.size()) - 1;
    stack.pop_back();
    --depth;
  }
  const int L = static_cast<int>(index.tour.size());
  index.tourLength = L;

  index.logTable.assign(static_cast<std::size_t>(L) + 1, 0);
  for (int i = 2; i <= L; ++i) index.logTable[i] = index.logTable[i / 2] + 1;
  const int rows = index.logTable[L] + 1;
  index.sparse.resize(static_cast<std::size_t>(rows) * L);
  for (int i = 0; i < L; ++i) index.sparse[i] = i;
  for (int j = 1; j < rows; ++j) {
    const std::size_t row = static_cast<std::size_t>(j) * L;
    const std::size_t below = row - L;
    const int half = 1 << (j - 1);
    for (int i = 0; i + (1 << j) <= L; ++i) {
      int a = index.sparse[below + i];
      int b = index.sparse[below + i + half];
      index.sparse[row + i] = index.tourDepth[b] < index.tourDepth[a] ? b : a;
    }
  }
  return index;
}

}  // namespace adams
