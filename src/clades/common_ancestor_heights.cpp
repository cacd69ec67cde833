#include "clades/common_ancestor_heights.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <numeric>

namespace clades {

namespace {

// Rows in depth-first preorder (children in row order), by an explicit stack.
void depthFirstRows(rooted::EdgeList const& tree, std::vector<int>& first,
                    std::vector<int>& byParent, std::vector<int>& stack,
                    std::vector<int>& rows) {
  const int m = tree.rows();
  first.assign(static_cast<std::size_t>(tree.nNode) + 2, 0);
  for (int r = 0; r < m; ++r) ++first[tree.parent[r] + 1];
  for (int v = 0; v <= tree.nNode; ++v) first[v + 1] += first[v];
  byParent.resize(m);
  stack.assign(first.begin(), first.end() - 1);
  for (int r = 0; r < m; ++r) byParent[stack[tree.parent[r]]++] = r;
  rows.clear();
  stack.clear();
  for (int k = first[tree.root + 1] - 1; k >= first[tree.root]; --k) stack.push_back(byParent[k]);
  while (!stack.empty()) {
    const int r = stack.back();
    stack.pop_back();
    rows.push_back(r);
    const int c = tree.child[r];
    for (int k = first[c + 1] - 1; k >= first[c]; --k) stack.push_back(byParent[k]);
  }
}

// Whether rows in this order visit the tree depth first: each row leaves the
// node last entered or one of its ancestors.
bool isDepthFirst(rooted::EdgeList const& tree, std::vector<int> const& rows,
                  std::vector<int>& path) {
  path.assign(1, tree.root);
  for (int r : rows) {
    while (!path.empty() && path.back() != tree.parent[r]) path.pop_back();
    if (path.empty()) return false;
    path.push_back(tree.child[r]);
  }
  return true;
}

int floorLog2(int x) { return 31 - __builtin_clz(static_cast<unsigned>(x)); }

}  // namespace

CommonAncestorHeights commonAncestorsOf(rooted::EdgeList const& target) {
  CommonAncestorHeights ca;
  ca.nTip = target.nTip;
  depthFirstRows(target, ca.first, ca.byParent, ca.stack, ca.rows);
  for (int r : ca.rows) {
    ca.targetParent.push_back(target.parent[r]);
    ca.targetChild.push_back(target.child[r]);
  }
  ca.slots = target.nNode + 1;
  ca.low.resize(ca.slots);
  ca.high.resize(ca.slots);
  return ca;
}

namespace {

// The common ancestors by climbing: a target node's is the last common
// ancestor, in the tree, of its children's, met children before parents;
// two nodes meet by climbing from the deeper. In trees like the target the
// climbs are short; once they pass `budget` steps the tree is left to the
// sparse table (false). The ancestor is the same either way.
bool climbedHeights(CommonAncestorHeights& ca, rooted::EdgeList const& tree,
                    TreeClusters const& clusters, double* height, long budget) {
  const int nTip = ca.nTip;
  const int m = tree.rows();
  std::vector<int>& up = ca.first;
  up.resize(static_cast<std::size_t>(tree.nNode) + 1);
  for (int r = 0; r < m; ++r) up[tree.child[r]] = tree.parent[r];
  up[tree.root] = tree.root;
  std::vector<int> const& depth = clusters.depth;
  std::vector<int>& at = ca.low;  // target node -> its common ancestor, or -1
  std::fill(at.begin(), at.end(), -1);
  for (int t = 1; t <= nTip; ++t) at[t] = t;
  long steps = 0;
  for (std::size_t i = ca.targetChild.size(); i-- > 0;) {
    const int p = ca.targetParent[i];
    int b = at[ca.targetChild[i]];
    int a = at[p];
    if (a < 0) {
      at[p] = b;
      continue;
    }
    while (depth[a] > depth[b]) a = up[a], ++steps;
    while (depth[b] > depth[a]) b = up[b], ++steps;
    while (a != b) a = up[a], b = up[b], steps += 2;
    if (steps > budget) return false;
    at[p] = a;
  }
  height[0] = std::numeric_limits<double>::quiet_NaN();
  for (int v = 1; v < ca.slots; ++v)
    height[v] = at[v] < 0 ? std::numeric_limits<double>::quiet_NaN() : clusters.height[at[v]];
  return true;
}

}  // namespace

void commonAncestorHeights(CommonAncestorHeights& ca, rooted::EdgeList const& tree,
                           TreeClusters const& clusters, double* height) {
  const int nTip = ca.nTip;
  if (climbedHeights(ca, tree, clusters, height, 8L * tree.rows() + 64)) return;
  // Rows in preorder leave rowOrder empty: their own order is then tried.
  std::vector<int> const* order = &clusters.rowOrder;
  if (order->empty()) {
    ca.rows.resize(tree.rows());
    std::iota(ca.rows.begin(), ca.rows.end(), 0);
    order = &ca.rows;
  }
  if (!isDepthFirst(tree, *order, ca.stack)) {
    depthFirstRows(tree, ca.first, ca.byParent, ca.stack, ca.rows);
    order = &ca.rows;
  }
  // Leaf order, and between[i]: the common ancestor of leaves i and i + 1,
  // the parent of the row that follows leaf i.
  ca.position.assign(static_cast<std::size_t>(nTip) + 1, 0);
  ca.leafAt.clear();
  ca.between.clear();
  bool afterLeaf = false;
  for (int r : *order) {
    if (afterLeaf) ca.between.push_back(tree.parent[r]);
    const int c = tree.child[r];
    afterLeaf = c <= nTip;
    if (afterLeaf) {
      ca.position[c] = static_cast<int>(ca.leafAt.size());
      ca.leafAt.push_back(c);
    }
  }
  // sparse[l * width + i]: the shallowest of between[i .. i + 2^l - 1].
  const int width = static_cast<int>(ca.between.size());
  std::vector<int> const& depth = clusters.depth;
  const int levels = width > 0 ? floorLog2(width) + 1 : 0;
  ca.sparse.resize(static_cast<std::size_t>(levels) * width);
  std::copy(ca.between.begin(), ca.between.end(), ca.sparse.begin());
  for (int l = 1; l < levels; ++l) {
    int const* below = ca.sparse.data() + static_cast<std::size_t>(l - 1) * width;
    int* here = ca.sparse.data() + static_cast<std::size_t>(l) * width;
    const int half = 1 << (l - 1);
    for (int i = 0; i + (1 << l) <= width; ++i) {
      const int a = below[i], b = below[i + half];
      here[i] = depth[b] < depth[a] ? b : a;
    }
  }
  auto shallowest = [&](int from, int to) {  // over between[from..to]
    const int l = floorLog2(to - from + 1);
    int const* level = ca.sparse.data() + static_cast<std::size_t>(l) * width;
    const int a = level[from], b = level[to - (1 << l) + 1];
    return depth[b] < depth[a] ? b : a;
  };
  // The first and last leaf of each target node, children before parents.
  std::fill(ca.low.begin(), ca.low.end(), INT_MAX);
  std::fill(ca.high.begin(), ca.high.end(), -1);
  for (int t = 1; t <= nTip; ++t) ca.low[t] = ca.high[t] = ca.position[t];
  for (std::size_t i = ca.targetChild.size(); i-- > 0;) {
    const int p = ca.targetParent[i], c = ca.targetChild[i];
    ca.low[p] = std::min(ca.low[p], ca.low[c]);
    ca.high[p] = std::max(ca.high[p], ca.high[c]);
  }
  height[0] = std::numeric_limits<double>::quiet_NaN();
  for (int v = 1; v < ca.slots; ++v) {
    if (ca.high[v] < 0) {  // a node number the target does not use
      height[v] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    const int node = ca.low[v] == ca.high[v] ? ca.leafAt[ca.low[v]]
                                             : shallowest(ca.low[v], ca.high[v] - 1);
    height[v] = clusters.height[node];
  }
}

}  // namespace clades
