// Each tree's non-trivial splits become a sorted list of names
// (tree/cluster_names.h); a pair's distance is what a merge of two lists
// leaves unmatched.
#include "tree/split_distance.h"

#include "entry/interrupt_poll.h"
#include "tree/cluster_names.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace rooted {

namespace {

bool before(Named const& x, Named const& y) {
  return std::tie(x.key.a, x.key.b, x.size) < std::tie(y.key.a, y.key.b, y.size);
}

bool same(Named const& x, Named const& y) {
  return x.key.a == y.key.a && x.key.b == y.key.b && x.size == y.size;
}

std::vector<Named> sortedSplits(EdgeList const& tree, bool splits,
                                std::vector<ClusterKey> const& tipKey, ClusterKey whole,
                                NodeClusters& clusters) {
  addUpClusters(tree, tipKey, clusters);
  const int n = tree.nTip;
  std::vector<Named> names;
  for (int r = 0; r < tree.rows(); ++r) {
    const int v = tree.child[r];
    if (v <= n) continue;
    const Named name = nameOf(clusters, v, splits, whole, n);
    if (name.size >= 2 && name.size <= n - (splits ? 2 : 1)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), before);
  // the two edges at a two-child root are one split
  names.erase(std::unique(names.begin(), names.end(), same), names.end());
  return names;
}

int sharedCount(std::vector<Named> const& x, std::vector<Named> const& y) {
  int shared = 0;
  for (std::size_t i = 0, j = 0; i < x.size() && j < y.size();) {
    if (same(x[i], y[j])) {
      ++shared;
      ++i;
      ++j;
    } else if (before(x[i], y[j])) {
      ++i;
    } else {
      ++j;
    }
  }
  return shared;
}

}  // namespace

std::vector<double> robinsonFouldsDistances(std::vector<EdgeList> const& trees, bool splits) {
  const std::size_t m = trees.size();
  std::vector<double> out;
  if (m < 2) return out;
  const int n = trees.front().nTip;
  const std::vector<ClusterKey> tipKey = tipKeys(n);
  ClusterKey whole;
  for (ClusterKey const& k : tipKey) whole += k;
  NodeClusters clusters;
  std::vector<std::vector<Named>> names;
  names.reserve(m);
  entry::InterruptPoll poll;
  for (EdgeList const& tree : trees) {
    names.push_back(sortedSplits(tree, splits, tipKey, whole, clusters));
    poll.add(tree.rows());
  }
  out.reserve(m * (m - 1) / 2);
  for (std::size_t i = 0; i + 1 < m; ++i) {
    for (std::size_t j = i + 1; j < m; ++j) {
      const int shared = sharedCount(names[i], names[j]);
      out.push_back(static_cast<double>(names[i].size() + names[j].size() - 2 * shared));
      poll.add(static_cast<std::int64_t>(names[i].size() + names[j].size()));
    }
  }
  return out;
}

}  // namespace rooted
