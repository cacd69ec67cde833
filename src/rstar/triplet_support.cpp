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

// LCA depth of tip a with every tip b, written to row[b * stride]: climbing
// from a, each ancestor is the LCA of a with the tips it holds beside the
// subtree the climb came from.
void lcaRow(RankedTree const& tree, int a, std::int32_t* row, std::size_t stride) {
  int u = a;
  row[a * stride] = tree.depth[a];
  for (int p = tree.parent[u]; p >= 0; u = p, p = tree.parent[p]) {
    const std::int32_t d = tree.depth[p];
    for (int r = tree.low[p]; r < tree.low[u]; ++r) row[tree.tipAtRank[r] * stride] = d;
    for (int r = tree.high[u] + 1; r <= tree.high[p]; ++r)
      row[tree.tipAtRank[r] * stride] = d;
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
    poll.add(2 * static_cast<std::int64_t>(tree.nNode));
  }
  // Row a of the whole block before the next row: the block's cells of one
  // pair share a cache line, which stays cached until every tree wrote it.
  for (int a = 0; a < n; ++a) {
    std::int32_t* row = lca.depth.data() + static_cast<std::size_t>(a) * n * k + first;
    for (int i = 0; i < count; ++i) lcaRow(block[i], a, row + i, k);
    poll.add(static_cast<std::int64_t>(count) * n);
  }
}

void checkLcaDepths(std::vector<rooted::EdgeList> const& trees,
                    LcaDepths const& lca, WorkPoll& poll) {
  const int n = lca.n;
  std::vector<int> parent, depth, onPath, meet;
  for (int t = 0; t < lca.k; ++t) {
    rooted::EdgeList const& edges = trees[t];
    const std::size_t slots = static_cast<std::size_t>(edges.nNode) + 1;
    parent.assign(slots, -1);
    depth.assign(slots, 0);
    for (int r = 0; r < edges.rows(); ++r) {
      parent[edges.child[r]] = edges.parent[r];
      depth[edges.child[r]] = depth[edges.parent[r]] + 1;
    }
    auto fail = [t](int a, int b) {
      Rcpp::stop("rStarConsensus: internal LCA self-check failed (tree = %d, "
                 "a = %d, b = %d).",
                 t, a, b);
    };
    // A row read before the row entering its parent leaves every tip below
    // it too shallow, so equal tip depths mean the rows are in preorder and
    // the depths above are the tree's.
    for (int a = 1; a <= n; ++a)
      if (depth[a] != lca.pair(a - 1, a - 1)[t]) fail(a, a);
    // With a's ancestors marked, a node's LCA with a is the nearest marked
    // node above it, found for all nodes in one pass over the rows.
    onPath.assign(slots, 0);
    meet.assign(slots, 0);
    for (int a = 1; a <= n; ++a) {
      for (int v = a; v >= 0; v = parent[v]) onPath[v] = a;
      meet[edges.root] = 0;
      for (int r = 0; r < edges.rows(); ++r) {
        int c = edges.child[r];
        meet[c] = onPath[c] == a ? depth[c] : meet[edges.parent[r]];
      }
      std::int32_t const* cell = lca.pair(a - 1, 0) + t;
      for (int b = a + 1; b <= n; ++b)
        if (meet[b] != cell[static_cast<std::size_t>(b - 1) * lca.k]) fail(a, b);
    }
    poll.add(static_cast<std::int64_t>(n) * (edges.rows() + n));
  }
}

PairSupport pair_support(LcaDepths const& lca, WorkPoll& poll) {
  constexpr int kFirstTipBlock = 4;
  const int n = lca.n;
  const int k = lca.k;
  PairSupport support;
  support.n = n;
  // Zeroed a row at a time: at the largest sizes this is gigabytes.
  support.cells.resize(static_cast<std::size_t>(n) * (n - 1) / 2);
  for (int x = 0; x + 1 < n; ++x) {
    std::int32_t* row = &support.upper(x, x + 1);
    std::fill(row, row + (n - x - 1), 0);
    poll.add(n - x);
  }
  // Triplets a < b < c with a taken kFirstTipBlock at a time: the depths
  // of (b, c) then come from memory once per block of first tips, not once
  // per first tip, and the block's rows for (a, c) stay in cache.
  for (int a0 = 0; a0 + 2 < n; a0 += kFirstTipBlock) {
    const int a1 = std::min(a0 + kFirstTipBlock, n - 2);
    for (int b = a0 + 1; b + 1 < n; ++b) {
      const int aEnd = std::min(a1, b);
      for (int c = b + 1; c < n; ++c) {
        std::int32_t const* bc = lca.pair(b, c);
        for (int a = a0; a < aEnd; ++a) {
          TripletVotes v = tripletVotes(lca.pair(a, b), lca.pair(a, c), bc, k);
          if (v.xy > v.xz && v.xy > v.yz)
            ++support.upper(a, b);
          else if (v.xz > v.xy && v.xz > v.yz)
            ++support.upper(a, c);
          else if (v.yz > v.xy && v.yz > v.xz)
            ++support.upper(b, c);
        }
      }
      // A triplet costs a few steps beyond its k votes.
      poll.add(static_cast<std::int64_t>(n - b - 1) * (aEnd - a0) * (k + 4));
    }
  }
  return support;
}

}  // namespace rstar
