#include "local/unanimous_triplets.h"

#include <cstddef>

namespace local {

namespace {

// For one tree, fills [x * nTip + y] (0-based tips x < y) with the tips
// outside the cluster of the lowest common ancestor of x and y: exactly
// the z with xy|z displayed. Depths follow the rows in order, which is why
// the rows must be in preorder; clusters are summed in the reverse order.
struct TreeTables {
  std::vector<int> parent, depth;
  std::vector<TipMask> cluster;
};

void displayedTriplets(rooted::EdgeList const& tree, TreeTables& t,
                       std::vector<TipMask>& displayed) {
  const int nTip = tree.nTip;
  const std::size_t nodes = static_cast<std::size_t>(tree.nNode) + 1;
  t.parent.assign(nodes, -1);
  t.depth.assign(nodes, 0);
  t.cluster.assign(nodes, 0);
  for (int r = 0; r < tree.rows(); ++r) {
    t.parent[tree.child[r]] = tree.parent[r];
    t.depth[tree.child[r]] = t.depth[tree.parent[r]] + 1;
  }
  for (int tip = 1; tip <= nTip; ++tip) t.cluster[tip] = TipMask{1} << (tip - 1);
  for (int r = tree.rows() - 1; r >= 0; --r)
    t.cluster[tree.parent[r]] |= t.cluster[tree.child[r]];
  const TipMask allTips = (TipMask{1} << nTip) - 1;
  for (int x = 1; x <= nTip; ++x) {
    for (int y = x + 1; y <= nTip; ++y) {
      int u = x, v = y;
      while (t.depth[u] > t.depth[v]) u = t.parent[u];
      while (t.depth[v] > t.depth[u]) v = t.parent[v];
      while (u != v) {
        u = t.parent[u];
        v = t.parent[v];
      }
      displayed[static_cast<std::size_t>(x - 1) * nTip + (y - 1)] =
          allTips & ~t.cluster[u];
    }
  }
}

}  // namespace

std::vector<TipMask> unanimousTriplets(std::vector<rooted::EdgeList> const& trees,
                                       int nTip, entry::InterruptPoll& poll) {
  const std::size_t n = static_cast<std::size_t>(nTip);
  std::vector<TipMask> unanimous(n * n, 0);
  if (trees.empty()) return unanimous;
  const TipMask allTips = (TipMask{1} << nTip) - 1;
  for (std::size_t x = 0; x < n; ++x)
    for (std::size_t y = x + 1; y < n; ++y) unanimous[x * n + y] = allTips;

  TreeTables tables;
  std::vector<TipMask> displayed(n * n, 0);
  for (rooted::EdgeList const& tree : trees) {
    displayedTriplets(tree, tables, displayed);
    for (std::size_t i = 0; i < n * n; ++i) unanimous[i] &= displayed[i];
    poll.add(static_cast<std::int64_t>(n) * n * 4 + tree.rows());
  }
  return unanimous;
}

}  // namespace local
