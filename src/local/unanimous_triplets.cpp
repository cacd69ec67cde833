#include "local/unanimous_triplets.h"

#include <cstddef>

namespace local {

namespace {

// Depth of the lowest common ancestor of every pair of tips, [x * nTip + y]
// for 0-based tips. Depths follow the rows in order, which is why the rows
// must be in preorder.
void pairLcaDepths(rooted::EdgeList const& tree, std::vector<int>& parent,
                   std::vector<int>& depth, std::vector<int>& lca) {
  const int nTip = tree.nTip;
  parent.assign(static_cast<std::size_t>(tree.nNode) + 1, -1);
  depth.assign(static_cast<std::size_t>(tree.nNode) + 1, 0);
  for (int r = 0; r < tree.rows(); ++r) {
    parent[tree.child[r]] = tree.parent[r];
    depth[tree.child[r]] = depth[tree.parent[r]] + 1;
  }
  for (int x = 1; x <= nTip; ++x) {
    for (int y = x + 1; y <= nTip; ++y) {
      int u = x, v = y;
      while (depth[u] > depth[v]) u = parent[u];
      while (depth[v] > depth[u]) v = parent[v];
      while (u != v) {
        u = parent[u];
        v = parent[v];
      }
      lca[(x - 1) * nTip + (y - 1)] = depth[u];
      lca[(y - 1) * nTip + (x - 1)] = depth[u];
    }
  }
}

}  // namespace

std::vector<TipMask> unanimousTriplets(std::vector<rooted::EdgeList> const& trees,
                                       int nTip, entry::InterruptPoll& poll) {
  const std::size_t n = static_cast<std::size_t>(nTip);
  const TipMask allTips = nTip >= 32 ? ~TipMask{0} : (TipMask{1} << nTip) - 1;
  std::vector<TipMask> unanimous(n * n, 0);
  if (trees.empty()) return unanimous;
  for (std::size_t x = 0; x < n; ++x)
    for (std::size_t y = x + 1; y < n; ++y) unanimous[x * n + y] = allTips;

  std::vector<int> parent, depth, lca(n * n, 0);
  for (rooted::EdgeList const& tree : trees) {
    pairLcaDepths(tree, parent, depth, lca);
    for (std::size_t x = 0; x < n; ++x) {
      for (std::size_t y = x + 1; y < n; ++y) {
        // xy|z: the pair's ancestor lies strictly below the one it shares
        // with z (which is then also y's ancestor with z).
        const int pairDepth = lca[x * n + y];
        TipMask displayed = 0;
        for (std::size_t z = 0; z < n; ++z)
          if (z != x && z != y && lca[x * n + z] < pairDepth)
            displayed |= TipMask{1} << z;
        unanimous[x * n + y] &= displayed;
      }
    }
    poll.add(static_cast<std::int64_t>(n) * n * n + tree.rows());
  }
  return unanimous;
}

}  // namespace local
