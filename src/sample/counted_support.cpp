#include "sample/counted_support.h"

#include "tree/cluster_key.h"
#include "tree/edge_order.h"

#include <algorithm>

namespace sample {

std::vector<int> countedSupport(greedy::ClusterCollector const& counts,
                                rooted::EdgeList const& tree, bool splits) {
  const int nTip = tree.nTip;
  const int nInner = std::max(tree.nNode - nTip, 0);
  const int trees = counts.trees();
  std::vector<int> support(nInner, 0);
  if (nInner == 0) return support;
  rooted::EdgeList ordered = tree;
  rooted::putCladewise(ordered);
  const std::vector<rooted::ClusterKey> tipKey = rooted::tipKeys(nTip);
  rooted::ClusterKey whole;
  for (rooted::ClusterKey const& k : tipKey) whole += k;

  // Keys, sizes and tip-1 membership of every node, children first.
  const std::size_t slots = static_cast<std::size_t>(ordered.nNode) + 1;
  std::vector<rooted::ClusterKey> key(slots);
  std::vector<int> size(slots, 0);
  std::vector<char> holdsFirst(slots, 0);
  for (int t = 1; t <= nTip; ++t) {
    key[t] = tipKey[t - 1];
    size[t] = 1;
  }
  holdsFirst[1] = 1;
  for (int r = ordered.rows() - 1; r >= 0; --r) {
    const int p = ordered.parent[r], c = ordered.child[r];
    key[p] += key[c];
    size[p] += size[c];
    holdsFirst[p] |= holdsFirst[c];
  }
  std::vector<int> const& frequency = counts.set().frequency;
  for (int r = 0; r < ordered.rows(); ++r) {
    const int v = ordered.child[r];
    if (v <= nTip) continue;
    rooted::ClusterKey k = key[v];
    int s = size[v];
    if (splits && holdsFirst[v]) {
      k = rooted::ClusterKey{whole.a - k.a, whole.b - k.b};
      s = nTip - s;
    }
    int hits = 0;
    // A split with a single tip on one side is every tree's pendant edge.
    if (splits && (s <= 1 || s >= nTip - 1)) {
      hits = trees;
    } else {
      const int id = counts.find(k, s);
      hits = id >= 0 ? frequency[id] : 0;
    }
    support[v - nTip - 1] = hits;
  }
  if (ordered.root > nTip) support[ordered.root - nTip - 1] = trees;
  return support;
}

}  // namespace sample
