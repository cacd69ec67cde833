#include "rstar/cluster_assembly.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace rstar {

namespace {

// Union-find over the tips with path compression; the caller decides which
// root goes under which.
struct TipPartition {
  std::vector<int> up;
  explicit TipPartition(int n) : up(n) {
    for (int i = 0; i < n; ++i) up[i] = i;
  }
  int find(int x) {
    int root = x;
    while (up[root] != root) root = up[root];
    while (up[x] != root) x = std::exchange(up[x], root);
    return root;
  }
};

// The candidate cluster and its parts: maximal clusters accepted before,
// each with its tips in increasing order, ordered by their smallest tip.
struct Candidate {
  std::vector<int> tips;  // increasing
  std::vector<std::vector<int>> groups;
  std::vector<int> groupRoot;  // cluster-partition root of each group
};

// C passes when every pair x, y from two groups has xy|z as the majority for
// every z outside C. Pairs inside a group already passed with a larger
// outside. The support of (x, y) counts such z wherever they lie, and none
// lies in the groups of x and y (a tip z beside x in its group has xz|y as
// the majority instead). So a pair below |outside| fails at once, and
// otherwise it passes when its support less the majorities won over tips of
// the other groups is |outside|: the smaller of those tips and the outside
// is scanned, and with two groups nothing is.
bool cluster_test(Candidate const& cand, std::vector<unsigned char> const& inC,
                  LcaDepths const& lca, PairSupport const& support,
                  WorkPoll& poll) {
  const int n = lca.n;
  const int size = static_cast<int>(cand.tips.size());
  const int need = n - size;
  auto const& groups = cand.groups;
  const std::size_t m = groups.size();
  // One lookup per pair rejects most candidates before any recount.
  for (std::size_t g = 0; g < m; ++g)
    for (std::size_t h = g + 1; h < m; ++h)
      for (int x : groups[g]) {
        for (int y : groups[h])
          if (support(x, y) < need) return false;
        poll.add(static_cast<std::int64_t>(groups[h].size()));
      }

  std::vector<int> outside;
  for (std::size_t g = 0; g < m; ++g) {
    for (std::size_t h = g + 1; h < m; ++h) {
      const int others = size - static_cast<int>(groups[g].size() + groups[h].size());
      const bool scanOthers = others < need;
      if (!scanOthers && outside.empty())
        for (int z = 0; z < n; ++z)
          if (!inC[z]) outside.push_back(z);
      const std::int64_t scanCost =
          static_cast<std::int64_t>(std::min(others, need)) * (lca.k + 4) + 1;
      for (int x : groups[g]) {
        for (int y : groups[h]) {
          if (scanOthers) {
            int won = 0;
            for (std::size_t o = 0; o < m; ++o) {
              if (o == g || o == h) continue;
              for (int z : groups[o]) won += xyMajority(lca, x, y, z);
            }
            if (support(x, y) - won != need) return false;
          } else {
            for (int z : outside)
              if (!xyMajority(lca, x, y, z)) return false;
          }
          poll.add(scanCost);
        }
      }
    }
  }
  return true;
}

// Children lists of the consensus: nodes 0..n-1 are the tips, node n + i is
// the i-th accepted cluster, the last node the root.
std::string rstar_newick(std::vector<std::vector<int>> const& children, int n,
                         int root) {
  std::string out;
  // (node, position of the child being written; -1 on entry)
  std::vector<std::pair<int, int>> stack{{root, -1}};
  while (!stack.empty()) {
    auto& top = stack.back();
    const int v = top.first;
    if (v < n) {
      out += std::to_string(v + 1);
      stack.pop_back();
      continue;
    }
    auto const& kids = children[v - n];
    const int next = top.second + 1;
    if (next < static_cast<int>(kids.size())) {
      out += next == 0 ? '(' : ',';
      top.second = next;
      stack.emplace_back(kids[next], -1);
    } else {
      out += ')';
      stack.pop_back();
    }
  }
  return out;
}

}  // namespace

std::vector<SupportEdge> spanning_edges(PairSupport const& support,
                                        WorkPoll& poll) {
  const int n = support.n;
  std::vector<SupportEdge> edges;
  edges.reserve(n > 0 ? n - 1 : 0);
  std::vector<unsigned char> marked(n, 0);
  std::vector<std::int32_t> best(n), from(n, 0);
  marked[0] = 1;
  for (int q = 1; q < n; ++q) best[q] = support(0, q);
  for (int step = 1; step < n; ++step) {
    int pick = -1;
    for (int q = 0; q < n; ++q)
      if (!marked[q] && (pick < 0 || best[q] > best[pick])) pick = q;
    marked[pick] = 1;
    edges.push_back({best[pick], from[pick], pick});
    for (int q = 0; q < n; ++q) {
      if (marked[q]) continue;
      std::int32_t w = support(pick, q);
      if (w > best[q]) {
        best[q] = w;
        from[q] = pick;
      }
    }
    poll.add(4 * static_cast<std::int64_t>(n));
  }
  return edges;
}

std::string assembleRStar(LcaDepths const& lca,
                          PairSupport const& support, WorkPoll& poll) {
  const int n = lca.n;
  std::vector<SupportEdge> edges = spanning_edges(support, poll);
  std::sort(edges.begin(), edges.end(),
            [](SupportEdge const& x, SupportEdge const& y) {
              return x.weight > y.weight;
            });

  TipPartition merged(n);
  std::vector<std::vector<int>> mergedTips(n);
  for (int t = 0; t < n; ++t) mergedTips[t] = {t};
  TipPartition clusters(n);
  std::vector<int> clusterNode(n);
  for (int t = 0; t < n; ++t) clusterNode[t] = t;
  std::vector<std::vector<int>> children;  // of nodes n, n + 1, ...

  Candidate cand;
  std::vector<unsigned char> inC(n, 0);
  std::vector<int> groupOf(n, -1);  // by cluster root, for the current C
  for (SupportEdge const& e : edges) {
    poll.add(n);
    int rootFrom = merged.find(e.from);
    int rootTip = merged.find(e.tip);
    if (rootFrom == rootTip) continue;
    std::vector<int> const& fromTips = mergedTips[rootFrom];
    std::vector<int> const& tipTips = mergedTips[rootTip];
    cand.tips.clear();
    std::merge(fromTips.begin(), fromTips.end(), tipTips.begin(), tipTips.end(),
               std::back_inserter(cand.tips));

    if (static_cast<int>(cand.tips.size()) < n) {
      cand.groups.clear();
      cand.groupRoot.clear();
      for (int z : cand.tips) {
        int r = clusters.find(z);
        if (groupOf[r] < 0) {
          groupOf[r] = static_cast<int>(cand.groups.size());
          cand.groups.emplace_back();
          cand.groupRoot.push_back(r);
        }
        cand.groups[groupOf[r]].push_back(z);
        inC[z] = 1;
      }
      if (cand.groups.size() >= 2 && cluster_test(cand, inC, lca, support, poll)) {
        const int node = n + static_cast<int>(children.size());
        children.emplace_back();
        const int head = cand.groupRoot[0];
        for (int r : cand.groupRoot) {
          children.back().push_back(clusterNode[r]);
          clusters.up[r] = head;
        }
        clusterNode[head] = node;
      }
      for (int r : cand.groupRoot) groupOf[r] = -1;
      for (int z : cand.tips) inC[z] = 0;
    }

    // The longer list survives; on a tie the root of `tip` goes under the
    // root of `from`.
    int keep = rootFrom, drop = rootTip;
    if (mergedTips[rootFrom].size() < mergedTips[rootTip].size())
      std::swap(keep, drop);
    merged.up[drop] = keep;
    mergedTips[keep].swap(cand.tips);
    std::vector<int>().swap(mergedTips[drop]);
  }

  const int root = n + static_cast<int>(children.size());
  children.emplace_back();
  for (int t = 0; t < n; ++t) {
    int r = clusters.find(t);
    if (groupOf[r] < 0) {
      groupOf[r] = 0;
      children.back().push_back(clusterNode[r]);
    }
  }
  return rstar_newick(children, n, root);
}

}  // namespace rstar
