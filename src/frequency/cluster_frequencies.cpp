// Clusters are named without building tip sets: a node's key adds up its
// children's, and equal keys of equal size meet in one table over all the
// trees.
#include "frequency/cluster_frequencies.h"

#include "entry/interrupt_poll.h"
#include "tree/cluster_key.h"

#include <Rcpp.h>

#include <climits>
#include <cstdint>

namespace frequency {

namespace {

using rooted::ClusterKey;

// Open-addressing table of the distinct clusters. A slot keeps the key's
// first word beside the id, so that a probe touches one cache line.
struct ClusterTable {
  struct Slot {
    std::uint64_t a;
    int id;  // -1 when free
  };
  std::vector<Slot> slot;
  std::vector<ClusterKey> key;  // per id
  std::vector<int> leafCount;   // per id
  std::vector<int> count;       // per id: nodes with this cluster
  std::size_t mask = 0;

  ClusterTable() : slot(1024, Slot{0, -1}), mask(1023) {}

  std::size_t probe(std::uint64_t a) const { return a & mask; }

  void grow() {
    std::vector<Slot> old(2 * slot.size(), Slot{0, -1});
    old.swap(slot);
    mask = slot.size() - 1;
    for (Slot const& s : old) {
      if (s.id < 0) continue;
      std::size_t i = probe(s.a);
      while (slot[i].id >= 0) i = (i + 1) & mask;
      slot[i] = s;
    }
  }

  int idOf(ClusterKey const& k, int leaves) {
    std::size_t i = probe(k.a);
    for (; slot[i].id >= 0; i = (i + 1) & mask) {
      const int c = slot[i].id;
      if (slot[i].a == k.a && key[c].b == k.b && leafCount[c] == leaves) return c;
    }
    if (key.size() == static_cast<std::size_t>(INT_MAX))
      Rcpp::stop("frequencyConsensusCpp: more distinct clusters than can be counted.");
    const int c = static_cast<int>(key.size());
    slot[i] = Slot{k.a, c};
    key.push_back(k);
    leafCount.push_back(leaves);
    count.push_back(0);
    if (2 * key.size() > slot.size()) grow();
    return c;
  }
};

}  // namespace

int countFrequencies(std::vector<LinkedTree>& trees, int nTip) {
  const std::vector<ClusterKey> tipKey = rooted::tipKeys(nTip);
  ClusterTable table;
  std::vector<ClusterKey> nodeKey;
  entry::InterruptPoll poll;
  for (LinkedTree& tree : trees) {
    // Preorder: children follow their parent, so a reverse walk completes
    // every key before the parent takes it up.
    nodeKey.assign(tree.size(), ClusterKey());
    for (int v = tree.size() - 1; v >= 0; --v) {
      LinkedNode& node = tree.nodes[v];
      if (node.label >= 0) nodeKey[v] = tipKey[node.label];
      if (v > 0) nodeKey[node.parent] += nodeKey[v];
      node.cluster = table.idOf(nodeKey[v], node.leafCount);
      ++table.count[node.cluster];
    }
    poll.add(tree.size());
  }
  for (LinkedTree& tree : trees)
    for (LinkedNode& node : tree.nodes) node.freq = table.count[node.cluster];
  return static_cast<int>(table.key.size());
}

}  // namespace frequency
