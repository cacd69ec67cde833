// The supported tree's clusters sit in a small open-addressing table, by
// their names (tree/cluster_names.h), that every node of every tree probes
// once.
#include "tree/cluster_support.h"

#include "entry/interrupt_poll.h"
#include "tree/cluster_key.h"
#include "tree/cluster_names.h"

#include <cstdint>

namespace rooted {

namespace {

// The tree's distinct clusters, by name, each with its id.
struct ClusterTable {
  std::vector<Named> name;  // by id
  std::vector<int> slot;    // id, or -1
  std::size_t mask = 0;

  explicit ClusterTable(std::size_t expected) {
    std::size_t size = 16;
    while (size < 2 * expected) size *= 2;
    slot.assign(size, -1);
    mask = size - 1;
  }

  // The id of this cluster; with `insert`, a new one when it is absent.
  int find(Named const& n, bool insert) {
    std::size_t i = n.key.a & mask;
    for (; slot[i] >= 0; i = (i + 1) & mask) {
      Named const& m = name[slot[i]];
      if (m.key.a == n.key.a && m.key.b == n.key.b && m.size == n.size) return slot[i];
    }
    if (!insert) return -1;
    slot[i] = static_cast<int>(name.size());
    name.push_back(n);
    return slot[i];
  }
};

// The clusters of the supported tree: the table of its distinct names and
// the id of each inner node's (-1 for numbers no node carries).
struct TreeClusters {
  std::vector<ClusterKey> tipKey;
  ClusterKey whole;
  ClusterTable table{0};
  std::vector<int> idOfNode;
};

TreeClusters treeClusters(EdgeList const& tree, bool splits, NodeClusters& clusters) {
  TreeClusters out;
  const int nTip = tree.nTip;
  const int nInner = std::max(tree.nNode - nTip, 0);
  out.tipKey = tipKeys(nTip);
  for (ClusterKey const& k : out.tipKey) out.whole += k;
  addUpClusters(tree, out.tipKey, clusters);
  out.table = ClusterTable(nInner);
  out.idOfNode.assign(nInner, -1);
  for (int r = 0; r < tree.rows(); ++r) {
    const int v = tree.child[r];
    if (v > nTip)
      out.idOfNode[v - nTip - 1] =
          out.table.find(nameOf(clusters, v, splits, out.whole, nTip), true);
  }
  return out;
}

// Each inner node's count from the counts of its cluster's id; a split
// with a single tip on one side is every tree's pendant edge, and the
// root's whole tip set is in every tree.
std::vector<int> nodeCounts(EdgeList const& tree, TreeClusters const& own,
                            std::vector<int> hits, int nTrees, bool splits) {
  const int nTip = tree.nTip;
  for (int id = 0; id < static_cast<int>(hits.size()); ++id)
    if (splits && (own.table.name[id].size <= 1 || own.table.name[id].size >= nTip - 1))
      hits[id] = nTrees;
  std::vector<int> count(own.idOfNode.size(), 0);
  for (std::size_t k = 0; k < count.size(); ++k)
    if (own.idOfNode[k] >= 0) count[k] = hits[own.idOfNode[k]];
  if (tree.root > nTip) count[tree.root - nTip - 1] = nTrees;
  return count;
}

}  // namespace

std::vector<int> clusterSupport(std::vector<EdgeList> const& trees,
                                EdgeList const& tree, bool splits) {
  const int nTip = tree.nTip;
  NodeClusters clusters;
  TreeClusters own = treeClusters(tree, splits, clusters);
  std::vector<int> hits(own.table.name.size(), 0);
  std::vector<int> lastTree(own.table.name.size(), -1);
  entry::InterruptPoll poll;
  for (std::size_t t = 0; t < trees.size(); ++t) {
    EdgeList const& other = trees[t];
    addUpClusters(other, own.tipKey, clusters);
    for (int r = 0; r < other.rows(); ++r) {
      const int v = other.child[r];
      if (v <= nTip) continue;
      const int id = own.table.find(nameOf(clusters, v, splits, own.whole, nTip), false);
      if (id >= 0 && lastTree[id] != static_cast<int>(t)) {
        lastTree[id] = static_cast<int>(t);
        ++hits[id];
      }
    }
    poll.add(other.rows());
  }
  return nodeCounts(tree, own, hits, static_cast<int>(trees.size()), splits);
}

std::vector<int> clusterSupport(std::vector<CountedCluster> const& counted, int nTrees,
                                EdgeList const& tree, bool splits) {
  NodeClusters clusters;
  TreeClusters own = treeClusters(tree, splits, clusters);
  std::vector<int> hits(own.table.name.size(), 0);
  for (CountedCluster const& c : counted) {
    const int id = own.table.find(Named{c.key, c.size}, false);
    if (id >= 0) hits[id] = c.trees;
  }
  return nodeCounts(tree, own, hits, nTrees, splits);
}

}  // namespace rooted
