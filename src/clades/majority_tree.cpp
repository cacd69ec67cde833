#include "clades/majority_tree.h"

#include <algorithm>
#include <numeric>

namespace clades {

MajorityTree majorityTree(CladeTable const& table, std::vector<rooted::EdgeList> const& trees,
                          double p) {
  const int nTip = table.nTip;
  const int nTrees = table.trees();
  const int largest = table.rooted ? nTip - 1 : nTip - 2;
  std::vector<int> kept;
  for (int c = 0; c < table.clusters(); ++c) {
    const int size = table.size[c], count = table.total(c);
    if (size >= 2 && size <= largest && (count == nTrees || count > p * nTrees))
      kept.push_back(c);
  }
  // Larger clusters first: each then hangs from the smallest kept one
  // holding it, the one its tips last joined.
  std::stable_sort(kept.begin(), kept.end(),
                   [&](int a, int b) { return table.size[a] > table.size[b]; });
  std::vector<int> tips;
  std::vector<std::size_t> start;
  cladeTips(table, trees, kept, tips, start);
  const int k = static_cast<int>(kept.size());
  // Nodes here: 0 the root, 1..k the kept clusters.
  std::vector<int> owner(static_cast<std::size_t>(nTip) + 1, 0), up(k + 1, -1);
  for (int j = 0; j < k; ++j) {
    up[j + 1] = owner[tips[start[j]]];
    for (std::size_t i = start[j]; i < start[j + 1]; ++i) owner[tips[i]] = j + 1;
  }
  // Children of each node, tips and clusters, by their smallest tip: a
  // cluster's is its first listed tip.
  std::vector<std::vector<int>> kids(k + 1);  // > 0: tip; <= 0: -node
  std::vector<int> smallest(k + 1, 0);
  for (int j = 0; j < k; ++j) smallest[j + 1] = tips[start[j]];
  for (int t = 1; t <= nTip; ++t) kids[owner[t]].push_back(t);
  for (int j = 1; j <= k; ++j) kids[up[j]].push_back(-j);
  auto first = [&](int x) { return x > 0 ? x : smallest[-x]; };
  for (auto& list : kids)
    std::sort(list.begin(), list.end(), [&](int a, int b) { return first(a) < first(b); });
  MajorityTree out;
  out.count.push_back(nTrees);
  int next = nTip + 1;
  // Rows come out depth first: a node's rows are pushed in reverse, so that
  // its first child is written (and descended into) first.
  std::vector<std::pair<int, int>> pending;  // (child, parent number)
  for (auto it = kids[0].rbegin(); it != kids[0].rend(); ++it) pending.push_back({*it, nTip + 1});
  while (!pending.empty()) {
    const auto [x, parentNumber] = pending.back();
    pending.pop_back();
    if (x > 0) {
      out.parent.push_back(parentNumber);
      out.child.push_back(x);
      continue;
    }
    const int number = ++next;
    out.parent.push_back(parentNumber);
    out.child.push_back(number);
    out.count.push_back(table.total(kept[-x - 1]));
    for (auto it = kids[-x].rbegin(); it != kids[-x].rend(); ++it) pending.push_back({*it, number});
  }
  return out;
}

}  // namespace clades
