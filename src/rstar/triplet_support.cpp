#include "rstar/triplet_support.h"

#include "tree/rooted_tree.h"

#include <algorithm>
#include <climits>

namespace rstar {

namespace {

// One tree prepared for LCA rows: tips numbered in a depth-first order, so
// that every subtree holds the tips of one rank interval.
struct RankedTree {
  std::vector<int> parent;     // per node, -1 at the root
  std::vector<int> depth;      // per node, edges from the root
  std::vector<int> low, high;  // per node: rank interval of its tips
  std::vector<int> tipAtRank;  // tip (0-based) of each rank
};

void rankTree(rooted::Tree const& tree, RankedTree& out, std::vector<int>& order,
              std::vector<int>& stack) {
  const std::size_t slots = tree.parent.size();
  out.parent.assign(tree.parent.begin(), tree.parent.end());
  out.depth.assign(slots, 0);
  out.low.assign(slots, INT_MAX);
  out.high.assign(slots, -1);
  out.tipAtRank.assign(tree.nTip, 0);
  order.clear();
  stack.assign(1, tree.root);
  while (!stack.empty()) {
    int v = stack.back();
    stack.pop_back();
    order.push_back(v);
    for (int c : tree.children[v]) {
      out.depth[c] = out.depth[v] + 1;
      stack.push_back(c);
    }
  }
  int rank = 0;
  for (int v : order) {
    if (tree.label[v] > 0) {
      out.low[v] = out.high[v] = rank;
      out.tipAtRank[rank++] = tree.label[v] - 1;
    }
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    int p = out.parent[*it];
    if (p < 0) continue;
    out.low[p] = std::min(out.low[p], out.low[*it]);
    out.high[p] = std::max(out.high[p], out.high[*it]);
  }
}

// LCA depth of tip a with every tip: climbing from a, each ancestor is the
// LCA of a with the tips it holds beside the subtree the climb came from.
void lcaRow(RankedTree const& tree, int a, std::int32_t* row) {
  int u = a;
  row[a] = tree.depth[a];
  for (int p = tree.parent[u]; p >= 0; u = p, p = tree.parent[p]) {
    const std::int32_t d = tree.depth[p];
    for (int r = tree.low[p]; r < tree.low[u]; ++r) row[tree.tipAtRank[r]] = d;
    for (int r = tree.high[u] + 1; r <= tree.high[p]; ++r) row[tree.tipAtRank[r]] = d;
  }
}

}  // namespace

void lca_depth_matrix(std::vector<rooted::EdgeList> const& trees, int first,
                      int count, LcaDepths& lca, WorkPoll& poll) {
  const int n = lca.n;
  const std::size_t k = lca.k;
  std::vector<RankedTree> block(count);
  rooted::Tree tree(n, 0);
  std::vector<int> order, stack;
  for (int i = 0; i < count; ++i) {
    rooted::buildTreeFromEdge(trees[first + i], tree);
    rankTree(tree, block[i], order, stack);
  }
  // The rows of the whole block go through one buffer, so that each pair's
  // cells of the block are written as one contiguous run, not k apart.
  std::vector<std::int32_t> rows(static_cast<std::size_t>(count) * n);
  for (int a = 0; a < n; ++a) {
    for (int i = 0; i < count; ++i)
      lcaRow(block[i], a, rows.data() + static_cast<std::size_t>(i) * n);
    std::int32_t* cell =
        lca.depth.data() + static_cast<std::size_t>(a) * n * k + first;
    for (int b = 0; b < n; ++b, cell += k)
      for (int i = 0; i < count; ++i)
        cell[i] = rows[static_cast<std::size_t>(i) * n + b];
    poll.add(static_cast<std::int64_t>(count) * n);
  }
}

void checkLcaDepths(std::vector<rooted::EdgeList> const& trees,
                    LcaDepths const& lca) {
  const int n = lca.n;
  std::vector<int> parent, depth;
  WorkPoll poll;
  for (int t = 0; t < lca.k; ++t) {
    rooted::EdgeList const& edges = trees[t];
    parent.assign(static_cast<std::size_t>(edges.nNode) + 1, -1);
    depth.assign(static_cast<std::size_t>(edges.nNode) + 1, 0);
    for (int r = 0; r < edges.rows(); ++r) {
      parent[edges.child[r]] = edges.parent[r];
      depth[edges.child[r]] = depth[edges.parent[r]] + 1;
    }
    auto fail = [t](int a, int b) {
      Rcpp::stop("rStarConsensus: internal LCA self-check failed (tree = %d, "
                 "a = %d, b = %d).",
                 t, a, b);
    };
    std::int64_t steps = 0;
    for (int a = 1; a <= n; ++a) {
      if (depth[a] != lca.pair(a - 1, a - 1)[t]) fail(a, a);
      for (int b = a + 1; b <= n; ++b) {
        int x = a, y = b;
        while (depth[x] > depth[y]) x = parent[x], ++steps;
        while (depth[y] > depth[x]) y = parent[y], ++steps;
        // Depths read out of order can send one side past the root.
        while (x != y && x >= 0 && y >= 0) x = parent[x], y = parent[y], ++steps;
        if (x < 0 || y < 0 || depth[x] != lca.pair(a - 1, b - 1)[t]) fail(a, b);
      }
    }
    poll.add(steps + n);
  }
}

std::vector<std::int32_t> pair_support(LcaDepths const& lca, WorkPoll& poll) {
  const int n = lca.n;
  const int k = lca.k;
  std::vector<std::int32_t> support(static_cast<std::size_t>(n) * n, 0);
  auto cell = [&](int x, int y) -> std::int32_t& {
    return support[static_cast<std::size_t>(x) * n + y];
  };
  for (int a = 0; a + 2 < n; ++a) {
    for (int b = a + 1; b + 1 < n; ++b) {
      std::int32_t const* ab = lca.pair(a, b);
      for (int c = b + 1; c < n; ++c) {
        TripletVotes v = tripletVotes(ab, lca.pair(a, c), lca.pair(b, c), k);
        if (v.xy > v.xz && v.xy > v.yz)
          ++cell(a, b);
        else if (v.xz > v.xy && v.xz > v.yz)
          ++cell(a, c);
        else if (v.yz > v.xy && v.yz > v.xz)
          ++cell(b, c);
      }
      // A triplet costs a few steps beyond its k votes.
      poll.add(static_cast<std::int64_t>(n - b - 1) * (k + 4));
    }
  }
  for (int x = 0; x < n; ++x)
    for (int y = x + 1; y < n; ++y) cell(y, x) = cell(x, y);
  return support;
}

}  // namespace rstar
