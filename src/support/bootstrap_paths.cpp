#include "support/bootstrap_paths.h"

#include <algorithm>

namespace support {

namespace {

// The offset of an added node: no cluster's offset (within +-nTip, and
// moved by at most 2 nTip) comes near it.
constexpr int kFar = 1 << 30;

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

// The binary tree in p.left / p.right (0: no child); returns the largest
// node index, the tree's numbers followed by the added nodes.
int binarise(rooted::EdgeList const& tree, BootstrapPaths& p) {
  childLists(tree, p.first, p.child);
  int nodes = tree.nNode;
  int extra = 0;
  for (int v = tree.nTip + 1; v <= tree.nNode; ++v)
    extra += std::max(0, p.first[v + 1] - p.first[v] - 2);
  const std::size_t slots = static_cast<std::size_t>(nodes) + extra + 1;
  p.left.assign(slots, 0);
  p.right.assign(slots, 0);
  for (int v = tree.nTip + 1; v <= tree.nNode; ++v) {
    const int begin = p.first[v], end = p.first[v + 1];
    int holder = v;
    for (int k = begin; k < end; ++k) {
      if (k + 2 < end) {
        p.left[holder] = p.child[k];
        p.right[holder] = ++nodes;
        holder = nodes;
      } else if (k + 2 == end) {
        p.left[holder] = p.child[k];
      } else {
        p.right[holder] = p.child[k];
      }
    }
  }
  return nodes;
}

// Tips below every node of the binary tree, by an explicit stack.
void countTips(int root, int nTip, BootstrapPaths& p) {
  p.size.assign(p.left.size(), 0);
  std::vector<int>& order = p.pathNodes;  // free until the paths are laid out
  order.clear();
  p.stack.assign(1, root);
  while (!p.stack.empty()) {
    const int v = p.stack.back();
    p.stack.pop_back();
    order.push_back(v);
    if (p.right[v]) p.stack.push_back(p.right[v]);
    if (p.left[v]) p.stack.push_back(p.left[v]);
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const int v = *it;
    p.size[v] = v <= nTip ? 1 : p.size[p.left[v]] + p.size[p.right[v]];
  }
}

int heavyChild(BootstrapPaths const& p, int v) {
  const int a = p.left[v], b = p.right[v];
  if (!b) return a;
  if (!a) return b;
  return p.size[a] >= p.size[b] ? a : b;
}

int lightChild(BootstrapPaths const& p, int v) {
  const int a = p.left[v], b = p.right[v];
  if (!a || !b) return 0;
  return p.size[a] >= p.size[b] ? b : a;
}

// Heavy paths in p.pathNodes, top first, path k at
// pathNodes[pathStart[k] .. pathStart[k + 1]), parents' paths before their
// children's; p.pathOf and p.pathAttach filled.
void layOutPaths(int root, BootstrapPaths& p) {
  p.pathNodes.clear();
  p.pathStart.clear();
  p.pathAttach.clear();
  p.stack.assign(1, root);
  p.attach.assign(1, -1);
  while (!p.stack.empty()) {
    const int top = p.stack.back();
    p.stack.pop_back();
    const int path = static_cast<int>(p.pathStart.size());
    p.pathStart.push_back(static_cast<int>(p.pathNodes.size()));
    p.pathAttach.push_back(p.attach.back());
    p.attach.pop_back();
    for (int v = top; v; v = heavyChild(p, v)) {
      p.pathOf[v] = path;
      p.pathNodes.push_back(v);
      if (const int light = lightChild(p, v)) {
        p.stack.push_back(light);
        p.attach.push_back(v);
      }
    }
  }
  p.pathStart.push_back(static_cast<int>(p.pathNodes.size()));
}

void refresh(std::vector<RangeNode>& range, int at) {
  RangeNode& node = range[at];
  RangeNode const& a = range[node.left];
  RangeNode const& b = range[node.right];
  node.ownMin = node.add + std::min(a.ownMin, b.ownMin);
  node.ownMax = node.add + std::max(a.ownMax, b.ownMax);
  node.hangMin = std::min(a.hangMin, b.hangMin);
  node.hangMax = std::max(a.hangMax, b.hangMax);
}

int lowestBelow(RangeNode const& node) { return std::min(node.ownMin, node.hangMin); }
int highestBelow(RangeNode const& node) { return std::max(node.ownMax, node.hangMax); }

// The leaf of path node v with A empty: its own offset |C| (or kFar for an
// added node) and the offsets of its light child's path, built before.
void fillLeaf(BootstrapPaths& p, int v, int nNode, RangeNode& leaf) {
  const bool cluster = v <= nNode;
  leaf.ownMin = cluster ? p.size[v] : kFar;
  leaf.ownMax = cluster ? p.size[v] : -kFar;
  leaf.hangMin = kFar;
  leaf.hangMax = -kFar;
  if (const int light = lightChild(p, v)) {
    RangeNode const& below = p.range[p.pathRoot[p.pathOf[light]]];
    leaf.hangMin = lowestBelow(below);
    leaf.hangMax = highestBelow(below);
  }
}

// Appends the range tree of path k to p.range and returns its root. A
// span's cut balances the weights of its halves (the tips hanging off each
// path node, the whole subtree for the bottom tip). Nodes follow their
// parents, so the backward pass that sets the minima meets children first.
int buildRangeTree(int k, int nNode, BootstrapPaths& p) {
  const int from = p.pathStart[k], to = p.pathStart[k + 1];
  std::vector<int>& prefix = p.prefix;  // prefix[i]: weight of positions < i
  prefix.assign(1, 0);
  for (int i = from; i < to; ++i) {
    const int v = p.pathNodes[i];
    const int below = i + 1 < to ? p.size[p.pathNodes[i + 1]] : 0;
    prefix.push_back(prefix.back() + p.size[v] - below);
  }
  struct Span {
    int l, r, parent;
    bool right;
  };
  std::vector<Span> spans{{0, to - from, -1, false}};
  const int first = static_cast<int>(p.range.size());
  while (!spans.empty()) {
    const Span s = spans.back();
    spans.pop_back();
    const int at = static_cast<int>(p.range.size());
    p.range.emplace_back();
    p.range[at].parent = s.parent;
    if (s.parent >= 0) (s.right ? p.range[s.parent].right : p.range[s.parent].left) = at;
    if (s.r - s.l == 1) {
      const int v = p.pathNodes[from + s.l];
      p.leafOf[v] = at;
      fillLeaf(p, v, nNode, p.range[at]);
      continue;
    }
    const int half = prefix[s.l] + (prefix[s.r] - prefix[s.l] + 1) / 2;
    int m = static_cast<int>(
        std::lower_bound(prefix.begin() + s.l + 1, prefix.begin() + s.r, half) -
        prefix.begin());
    m = std::min(std::max(m, s.l + 1), s.r - 1);
    auto heavier = [&](int cut) {
      return std::max(prefix[cut] - prefix[s.l], prefix[s.r] - prefix[cut]);
    };
    if (m - 1 > s.l && heavier(m - 1) < heavier(m)) --m;
    spans.push_back({m, s.r, at, true});
    spans.push_back({s.l, m, at, false});
  }
  for (int at = static_cast<int>(p.range.size()) - 1; at >= first; --at)
    if (p.range[at].left >= 0) refresh(p.range, at);
  return first;
}

}  // namespace

void prepareBootstrapPaths(rooted::EdgeList const& tree, BootstrapPaths& p) {
  p.nTip = tree.nTip;
  const int nodes = binarise(tree, p);
  countTips(tree.root, tree.nTip, p);
  const std::size_t slots = static_cast<std::size_t>(nodes) + 1;
  p.leafOf.assign(slots, -1);
  p.pathOf.assign(slots, -1);
  layOutPaths(tree.root, p);
  const int nPaths = static_cast<int>(p.pathAttach.size());
  p.pathRoot.assign(nPaths, -1);
  p.range.clear();
  p.range.reserve(2 * p.pathNodes.size());
  for (int k = nPaths - 1; k >= 0; --k) p.pathRoot[k] = buildRangeTree(k, tree.nNode, p);
  p.lowest = lowestBelow(p.range[p.pathRoot[0]]);
  p.highest = highestBelow(p.range[p.pathRoot[0]]);
}

std::int64_t moveTip(BootstrapPaths& p, int tip, bool joins) {
  const int delta = joins ? -2 : 2;
  std::vector<RangeNode>& range = p.range;
  std::int64_t steps = 0;
  int v = tip;
  bool fromBelow = false;
  int lowest = 0, highest = 0;
  for (;;) {
    int at = p.leafOf[v];
    RangeNode& leaf = range[at];
    leaf.ownMin += delta;
    leaf.ownMax += delta;
    if (fromBelow) {
      leaf.hangMin = lowest;
      leaf.hangMax = highest;
    }
    // The path nodes above v lie left of its leaf: climbing out of a right
    // child, the whole left sibling is above v and takes the change.
    for (int up = leaf.parent; up >= 0; up = range[up].parent) {
      RangeNode& node = range[up];
      if (node.right == at) {
        RangeNode& above = range[node.left];
        above.add += delta;
        above.ownMin += delta;
        above.ownMax += delta;
      }
      refresh(range, up);
      at = up;
      ++steps;
    }
    lowest = lowestBelow(range[at]);
    highest = highestBelow(range[at]);
    v = p.pathAttach[p.pathOf[v]];
    if (v < 0) break;
    fromBelow = true;
  }
  p.lowest = lowest;
  p.highest = highest;
  return steps + 1;
}

}  // namespace support
