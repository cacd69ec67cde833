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
                std::vector<int>& child, std::vector<int>& next) {
  const int m = tree.rows();
  first.assign(static_cast<std::size_t>(tree.nNode) + 2, 0);
  for (int r = 0; r < m; ++r) ++first[tree.parent[r] + 1];
  for (int v = 0; v <= tree.nNode; ++v) first[v + 1] += first[v];
  child.resize(m);
  next.assign(first.begin(), first.end() - 1);
  for (int r = 0; r < m; ++r) child[next[tree.parent[r]]++] = tree.child[r];
}

// The binary tree in p.left / p.right (0: no child); returns the largest
// node index, the tree's numbers followed by the added nodes.
int binarise(rooted::EdgeList const& tree, BootstrapPaths& p) {
  childLists(tree, p.first, p.child, p.next);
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

// Preorder, tip order and tips below every node of the binary tree, by an
// explicit stack.
void countTips(int root, int nTip, BootstrapPaths& p) {
  const std::size_t slots = p.left.size();
  p.size.resize(slots);
  p.size[0] = 0;  // the missing child
  p.firstTip.resize(slots);
  p.order.clear();
  p.tipOrder.clear();
  p.stack.assign(1, root);
  while (!p.stack.empty()) {
    const int v = p.stack.back();
    p.stack.pop_back();
    p.order.push_back(v);
    p.firstTip[v] = static_cast<int>(p.tipOrder.size());
    if (v <= nTip) p.tipOrder.push_back(v);
    if (p.right[v]) p.stack.push_back(p.right[v]);
    if (p.left[v]) p.stack.push_back(p.left[v]);
  }
  for (auto it = p.order.rbegin(); it != p.order.rend(); ++it) {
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
  RangeNode const& a = range[at + 1];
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

// Writes the range tree of path k from p.range[first] on and returns the
// index after it (2 len - 1 nodes). A span's cut balances the weights of
// its halves (the tips hanging off each path node, the whole subtree for
// the bottom tip). Nodes follow their parents, so the backward pass that
// sets the minima meets children first.
int buildRangeTree(int k, int first, int nNode, BootstrapPaths& p) {
  const int from = p.pathStart[k], to = p.pathStart[k + 1];
  std::vector<RangeNode>& range = p.range;
  if (to - from == 1) {  // a light tip: one leaf
    range[first] = RangeNode();
    p.leafOf[p.pathNodes[from]] = first;
    fillLeaf(p, p.pathNodes[from], nNode, range[first]);
    return first + 1;
  }
  std::vector<int>& prefix = p.prefix;  // prefix[i]: weight of positions < i
  prefix.resize(to - from + 1);
  prefix[0] = 0;
  for (int i = from; i < to; ++i) {
    const int below = i + 1 < to ? p.size[p.pathNodes[i + 1]] : 0;
    prefix[i - from + 1] = prefix[i - from] + p.size[p.pathNodes[i]] - below;
  }
  // Spans waiting for their node, four ints each: l, r (positions [l, r)),
  // the parent's node and whether the span is its right child.
  std::vector<int>& spans = p.stack;
  spans.clear();
  spans.insert(spans.end(), {0, to - from, -1, 0});
  int at = first;
  while (!spans.empty()) {
    const std::size_t top = spans.size() - 4;
    const int l = spans[top], r = spans[top + 1], parent = spans[top + 2];
    const bool right = spans[top + 3] != 0;
    spans.resize(top);
    RangeNode& node = range[at];
    node = RangeNode();
    node.parent = parent;
    if (right) range[parent].right = at;
    if (r - l == 1) {
      const int v = p.pathNodes[from + l];
      p.leafOf[v] = at;
      fillLeaf(p, v, nNode, node);
      ++at;
      continue;
    }
    const int half = prefix[l] + (prefix[r] - prefix[l] + 1) / 2;
    int m = static_cast<int>(
        std::lower_bound(prefix.begin() + l + 1, prefix.begin() + r, half) -
        prefix.begin());
    m = std::min(std::max(m, l + 1), r - 1);
    auto heavier = [&](int cut) {
      return std::max(prefix[cut] - prefix[l], prefix[r] - prefix[cut]);
    };
    if (m - 1 > l && heavier(m - 1) < heavier(m)) --m;
    spans.insert(spans.end(), {m, r, at, 1, l, m, at, 0});
    ++at;
  }
  for (int i = at - 1; i >= first; --i)
    if (range[i].right >= 0) refresh(range, i);
  return at;
}

}  // namespace

void prepareBootstrapPaths(rooted::EdgeList const& tree, BootstrapPaths& p) {
  p.nTip = tree.nTip;
  const int nodes = binarise(tree, p);
  countTips(tree.root, tree.nTip, p);
  const std::size_t slots = static_cast<std::size_t>(nodes) + 1;
  p.leafOf.resize(slots);
  p.pathOf.resize(slots);
  layOutPaths(tree.root, p);
  const int nPaths = static_cast<int>(p.pathAttach.size());
  p.pathRoot.resize(nPaths);
  p.range.resize(2 * p.pathNodes.size() - nPaths);
  // Children's paths come after their parents', so building backwards
  // finds every light child's path ready.
  int at = 0;
  for (int k = nPaths - 1; k >= 0; --k) {
    p.pathRoot[k] = at;
    at = buildRangeTree(k, at, tree.nNode, p);
  }
  p.empty = p.range;
  p.touched.clear();
  p.root = tree.root;
  p.nNode = tree.nNode;
  p.lowest = lowestBelow(p.range[p.pathRoot[0]]);
  p.highest = highestBelow(p.range[p.pathRoot[0]]);
}

std::int64_t addTip(BootstrapPaths& p, int tip) {
  std::vector<RangeNode>& range = p.range;
  auto touch = [&](int at) {
    if (range[at].touched) return;
    range[at].touched = 1;
    p.touched.push_back(at);
  };
  std::int64_t steps = 0;
  int v = tip;
  bool fromBelow = false;
  int lowest = 0, highest = 0;
  for (;;) {
    int at = p.leafOf[v];
    RangeNode& leaf = range[at];
    touch(at);
    leaf.ownMin -= 2;
    leaf.ownMax -= 2;
    if (fromBelow) {
      leaf.hangMin = lowest;
      leaf.hangMax = highest;
    }
    // The path nodes above v lie left of its leaf: climbing out of a right
    // child, the whole left sibling is above v and takes the change.
    for (int up = leaf.parent; up >= 0; up = range[up].parent) {
      RangeNode& node = range[up];
      touch(up);
      if (node.right == at) {
        RangeNode& above = range[up + 1];
        above.add -= 2;
        above.ownMin -= 2;
        above.ownMax -= 2;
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

std::int64_t clearTips(BootstrapPaths& p) {
  for (int at : p.touched) {
    p.range[at] = p.empty[at];
    if (p.empty[at].right >= 0) p.range[at + 1] = p.empty[at + 1];
  }
  const std::int64_t restored = static_cast<std::int64_t>(p.touched.size());
  p.touched.clear();
  RangeNode const& top = p.range[p.pathRoot[0]];
  p.lowest = lowestBelow(top);
  p.highest = highestBelow(top);
  return restored;
}

}  // namespace support
