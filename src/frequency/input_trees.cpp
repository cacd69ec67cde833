// Clusters are named without building tip sets: a node's key adds up its
// children's, and equal keys of equal size meet in one table over all the
// trees.
#include "frequency/input_trees.h"

#include "entry/interrupt_poll.h"
#include "tree/cluster_key.h"

#include <Rcpp.h>

#include <climits>
#include <cstdint>

namespace frequency {

namespace {

using rooted::ClusterKey;

// Open-addressing table of the distinct inner clusters (the tips' ids are
// their numbers). A slot holds the whole key, the size and the id, so that
// a probe touches one cache line.
struct ClusterTable {
  struct Slot {
    ClusterKey key;
    int leafCount;
    int id;  // -1 when free
  };
  std::vector<Slot> slot;
  std::vector<int> count;  // per id: nodes with this cluster
  std::size_t mask = 0;

  ClusterTable() : slot(1024, Slot{ClusterKey(), 0, -1}), mask(1023) {}

  void grow() {
    std::vector<Slot> old(2 * slot.size(), Slot{ClusterKey(), 0, -1});
    old.swap(slot);
    mask = slot.size() - 1;
    for (Slot const& s : old) {
      if (s.id < 0) continue;
      std::size_t i = s.key.a & mask;
      while (slot[i].id >= 0) i = (i + 1) & mask;
      slot[i] = s;
    }
  }

  void prefetch(ClusterKey const& k) const { __builtin_prefetch(&slot[k.a & mask]); }

  int idOf(ClusterKey const& k, int leaves) {
    std::size_t i = k.a & mask;
    for (; slot[i].id >= 0; i = (i + 1) & mask) {
      Slot const& s = slot[i];
      if (s.key.a == k.a && s.key.b == k.b && s.leafCount == leaves) return s.id;
    }
    if (count.size() == static_cast<std::size_t>(INT_MAX))
      Rcpp::stop("frequencyConsensusCpp: more distinct clusters than can be counted.");
    const int c = static_cast<int>(count.size());
    slot[i] = Slot{k, leaves, c};
    count.push_back(0);
    if (2 * count.size() > slot.size()) grow();
    return c;
  }
};

// Scratch of the reader, reused tree after tree.
struct Reader {
  std::vector<int> first, kids, cursor;  // children by node number, row order
  std::vector<int> order, leaves, nodes, stack;  // by node number but order
  std::vector<int> position;  // node number -> index in the laid-out tree
  std::vector<int> inner;     // inner node numbers, in r.order
  std::vector<ClusterKey> key;
  std::vector<ClusterKey> tipKey;
  ClusterTable table;
};

void childrenByNode(rooted::EdgeList const& edges, int count, Reader& r) {
  r.first.assign(count + 1, 0);
  for (int p : edges.parent) ++r.first[p];  // node p (1-based) counts at p
  for (int v = 0; v < count; ++v) r.first[v + 1] += r.first[v];
  r.kids.resize(edges.rows());
  r.cursor.assign(r.first.begin(), r.first.end() - 1);
  for (int row = 0; row < edges.rows(); ++row)
    r.kids[r.cursor[edges.parent[row] - 1]++] = edges.child[row] - 1;
}

// The nodes in a preorder of the tree as given (r.order), and below every
// node its tips, its nodes and its cluster key. Rows that follow the row entering their
// parent are such a preorder already.
void countSubtrees(rooted::EdgeList const& edges, int nTip, int count, Reader& r) {
  r.leaves.assign(count, 0);
  r.nodes.assign(count, 1);
  r.key.assign(count, ClusterKey());
  for (int v = 0; v < nTip; ++v) {
    r.leaves[v] = 1;
    r.key[v] = r.tipKey[v];
  }
  r.order.clear();
  r.order.push_back(edges.root - 1);
  if (rooted::inPreorder(edges)) {
    for (int row = 0; row < edges.rows(); ++row) r.order.push_back(edges.child[row] - 1);
  } else {
    r.stack.assign(1, edges.root - 1);
    r.order.clear();
    while (!r.stack.empty()) {
      const int v = r.stack.back();
      r.stack.pop_back();
      r.order.push_back(v);
      for (int i = r.first[v]; i < r.first[v + 1]; ++i) r.stack.push_back(r.kids[i]);
    }
  }
  for (auto it = r.order.rbegin(); it != r.order.rend(); ++it) {
    const int v = *it;
    for (int i = r.first[v]; i < r.first[v + 1]; ++i) {
      const int c = r.kids[i];
      r.leaves[v] += r.leaves[c];
      r.nodes[v] += r.nodes[c];
      r.key[v] += r.key[c];
    }
  }
}

// Lays the tree out in its heaviest-first preorder without a walk: a
// node's children follow it in their new order, each after the subtrees
// of the ones before it.
std::vector<InputNode> readTree(rooted::EdgeList const& edges, int nTip, Reader& r) {
  const int count = std::max(nTip, edges.nNode);
  childrenByNode(edges, count, r);
  countSubtrees(edges, nTip, count, r);
  // A checked tree has one node more than rows.
  std::vector<InputNode> tree(edges.rows() + 1);
  r.position.resize(count);
  auto place = [&](int v, int at, int parent) {
    // Field by field: a whole-struct copy from the stack stalls on the
    // narrower stores that built it.
    InputNode& node = tree[at];
    node.parent = parent;
    node.label = v < nTip ? v : -1;
    node.degree = r.first[v + 1] - r.first[v];
    r.position[v] = at;
  };
  place(edges.root - 1, 0, kNone);
  for (int v : r.order) {
    const int from = r.first[v], to = r.first[v + 1];
    if (from == to) continue;
    int best = from;
    for (int i = from + 1; i < to; ++i)
      if (r.leaves[r.kids[i]] > r.leaves[r.kids[best]]) best = i;
    std::swap(r.kids[from], r.kids[best]);
    const int at = r.position[v];
    int next = at + 1;
    for (int i = from; i < to; ++i) {
      place(r.kids[i], next, at);
      next += r.nodes[r.kids[i]];
    }
  }
  tree.resize(r.order.size());
  // A tip's cluster is its own id; the inner clusters are looked up with
  // the table's slots fetched a few nodes ahead.
  r.inner.clear();
  for (int v : r.order) {
    if (v < nTip) {
      tree[r.position[v]].cluster = v;
      ++r.table.count[v];
    } else {
      r.inner.push_back(v);
    }
  }
  constexpr std::size_t kAhead = 8;
  const std::size_t n = r.inner.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) r.table.prefetch(r.key[r.inner[k + kAhead]]);
    const int v = r.inner[k];
    InputNode& node = tree[r.position[v]];
    node.cluster = r.table.idOf(r.key[v], r.leaves[v]);
    ++r.table.count[node.cluster];
  }
  return tree;
}

}  // namespace

InputTrees readInputTrees(std::vector<rooted::EdgeList>& edges, int nTip) {
  InputTrees inputs;
  inputs.nTip = nTip;
  Reader reader;
  reader.tipKey = rooted::tipKeys(nTip);
  reader.table.count.assign(nTip, 0);  // ids 0..nTip-1 are the tips
  entry::InterruptPoll poll;
  inputs.trees.reserve(edges.size());
  for (rooted::EdgeList& edge : edges) {
    inputs.trees.push_back(readTree(edge, nTip, reader));
    std::vector<int>().swap(edge.parent);
    std::vector<int>().swap(edge.child);
    poll.add(static_cast<std::int64_t>(inputs.trees.back().size()) * 4);
  }
  inputs.frequency.swap(reader.table.count);
  return inputs;
}

void expandTree(InputTrees const& inputs, int i, LinkedTree& out) {
  std::vector<InputNode> const& tree = inputs.trees[i];
  linkPreorder(out, static_cast<int>(tree.size()), inputs.nTip,
               [&](int v) { return tree[v].parent; }, [&](int v) { return tree[v].label; });
  for (int v = 0; v < out.size(); ++v) {
    out.nodes[v].cluster = tree[v].cluster;
    out.nodes[v].freq = inputs.frequency[tree[v].cluster];
  }
}

}  // namespace frequency
