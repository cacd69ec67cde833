// A tip on a light child's side lies below at most log2(nTip) light edges,
// so walking every heavy path from its bottom tip up and adding the tips of
// the light children met on the way adds each tip O(log nTip) times in all.
#include "support/reference_paths.h"

#include <algorithm>

namespace support {

namespace {

// Children of every node back to back: node v's are
// child[first[v] .. first[v + 1]).
void childLists(rooted::EdgeList const& tree, std::vector<int>& first,
                std::vector<int>& child) {
  const int m = tree.rows();
  first.assign(static_cast<std::size_t>(tree.nNode) + 2, 0);
  for (int r = 0; r < m; ++r) ++first[tree.parent[r] + 1];
  for (int v = 0; v <= tree.nNode; ++v) first[v + 1] += first[v];
  child.resize(m);
  std::vector<int> next(first.begin(), first.end() - 1);
  for (int r = 0; r < m; ++r) child[next[tree.parent[r]]++] = tree.child[r];
}

}  // namespace

ReferencePaths referencePaths(rooted::EdgeList const& tree) {
  ReferencePaths ref;
  ref.nTip = tree.nTip;
  ref.root = tree.root;
  const std::size_t slots = static_cast<std::size_t>(tree.nNode) + 1;
  std::vector<int> first, child;
  childLists(tree, first, child);

  // Preorder by an explicit stack, so a deep caterpillar costs heap only.
  std::vector<int> order, stack(1, tree.root);
  order.reserve(slots);
  while (!stack.empty()) {
    const int v = stack.back();
    stack.pop_back();
    order.push_back(v);
    for (int k = first[v + 1] - 1; k >= first[v]; --k) stack.push_back(child[k]);
  }
  ref.size.assign(slots, 0);
  std::vector<int> heavy(slots, 0);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const int v = *it;
    if (v <= tree.nTip) ref.size[v] = 1;
    for (int k = first[v]; k < first[v + 1]; ++k) {
      const int c = child[k];
      ref.size[v] += ref.size[c];
      if (heavy[v] == 0 || ref.size[c] > ref.size[heavy[v]]) heavy[v] = c;
    }
  }
  ref.leafBegin.assign(slots, 0);
  ref.leafOrder.reserve(tree.nTip);
  for (int v : order) {
    ref.leafBegin[v] = static_cast<int>(ref.leafOrder.size());
    if (v <= tree.nTip) ref.leafOrder.push_back(v);
  }

  ref.position.assign(static_cast<std::size_t>(tree.nTip) + 1, 0);
  for (int i = 0; i < tree.nTip; ++i) ref.position[ref.leafOrder[i]] = i;
  // Children come before their parents in reverse preorder, so each run
  // start lists its nodes by increasing size.
  ref.startBegin.assign(static_cast<std::size_t>(tree.nTip) + 1, 0);
  for (int v : order) ++ref.startBegin[ref.leafBegin[v] + 1];
  for (int i = 0; i < tree.nTip; ++i) ref.startBegin[i + 1] += ref.startBegin[i];
  ref.startNode.resize(order.size());
  {
    std::vector<int> next(ref.startBegin.begin(), ref.startBegin.end() - 1);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      ref.startNode[next[ref.leafBegin[*it]]++] = *it;
  }

  ref.lightBegin.assign(slots + 1, 0);
  for (int v : order)
    ref.lightBegin[v + 1] = first[v + 1] - first[v] - (heavy[v] != 0 ? 1 : 0);
  for (std::size_t v = 0; v < slots; ++v) ref.lightBegin[v + 1] += ref.lightBegin[v];
  ref.lightChild.resize(ref.lightBegin[slots]);
  for (int v : order) {
    int at = ref.lightBegin[v];
    for (int k = first[v]; k < first[v + 1]; ++k)
      if (child[k] != heavy[v]) ref.lightChild[at++] = child[k];
  }

  // A path starts at the root and at every light child, follows heavy
  // children down to a tip and is stored from that tip up.
  ref.pathBegin.assign(1, 0);
  ref.pathNode.reserve(slots);
  auto addPath = [&](int top) {
    const std::size_t begin = ref.pathNode.size();
    for (int v = top; v != 0; v = heavy[v]) ref.pathNode.push_back(v);
    std::reverse(ref.pathNode.begin() + begin, ref.pathNode.end());
    ref.pathBegin.push_back(static_cast<int>(ref.pathNode.size()));
  };
  addPath(tree.root);
  for (int light : ref.lightChild) addPath(light);
  return ref;
}

int nodeOfRun(ReferencePaths const& ref, int first, int size) {
  auto begin = ref.startNode.begin() + ref.startBegin[first];
  auto end = ref.startNode.begin() + ref.startBegin[first + 1];
  auto found = std::lower_bound(begin, end, size,
                                [&](int v, int s) { return ref.size[v] < s; });
  return found != end && ref.size[*found] == size ? *found : 0;
}

}  // namespace support
