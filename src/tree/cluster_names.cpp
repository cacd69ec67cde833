#include "tree/cluster_names.h"

#include "tree/edge_order.h"

namespace rooted {

namespace {

// Rows in preorder, read backwards, give each child's cluster before its
// parent takes it in.
void addUpPreorder(EdgeList const& tree, std::vector<ClusterKey> const& tipKey,
                   NodeClusters& out) {
  const std::size_t slots = static_cast<std::size_t>(tree.nNode) + 1;
  out.key.assign(slots, ClusterKey{});
  out.size.assign(slots, 0);
  out.holdsFirstTip.assign(slots, 0);
  for (int t = 1; t <= tree.nTip; ++t) {
    out.key[t] = tipKey[t - 1];
    out.size[t] = 1;
  }
  out.holdsFirstTip[1] = 1;
  for (int r = tree.rows() - 1; r >= 0; --r) {
    const int p = tree.parent[r], c = tree.child[r];
    out.key[p] += out.key[c];
    out.size[p] += out.size[c];
    out.holdsFirstTip[p] |= out.holdsFirstTip[c];
  }
}

}  // namespace

void addUpClusters(EdgeList const& tree, std::vector<ClusterKey> const& tipKey,
                   NodeClusters& out) {
  if (tree.preorder) {
    addUpPreorder(tree, tipKey, out);
    return;
  }
  EdgeList copy = tree;
  putCladewise(copy);
  addUpPreorder(copy, tipKey, out);
}

}  // namespace rooted
