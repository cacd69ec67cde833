// Clusters are named without building tip sets: a node's key adds up its
// children's, and equal keys of equal size meet in one table over all the
// trees.
#include "frequency/input_trees.h"

#include "entry/interrupt_poll.h"
#include "tree/cluster_index.h"
#include "tree/cluster_key.h"

#include <Rcpp.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace frequency {

namespace {

using rooted::ClusterKey;

// The distinct inner clusters: cluster id nTip + i is entry i of the
// index (the tips' ids are their numbers).
struct ClusterTable {
  rooted::ClusterIndex index{0};
  std::vector<int> leaves;  // per index entry
  std::vector<int> count;   // per cluster id: nodes with this cluster

  int idOf(ClusterKey const& k, int leafCount, int nTip) {
    std::size_t free = 0;
    const int found = index.find(k, leafCount, leaves, free);
    if (found >= 0) return nTip + found;
    if (count.size() == static_cast<std::size_t>(INT_MAX))
      Rcpp::stop("frequencyConsensusCpp: more distinct clusters than can be counted.");
    index.add(k, free);
    leaves.push_back(leafCount);
    count.push_back(0);
    return static_cast<int>(count.size()) - 1;
  }
};

// Scratch of the reader, reused tree after tree; arrays by node number
// (0-based) but `rows`.
struct Reader {
  std::vector<int> parentRow, childRow;  // rows parents first, if the input's are not
  std::vector<int> first, kids, stack;   // children by node, for that reordering
  std::vector<int> leaves, nodes, degree;
  std::vector<int> heavy;       // the first child with the most tips
  std::vector<int> firstChild;  // the child of the node's first row
  std::vector<int> afterHeavy;  // nodes below the children after the heaviest
  std::vector<int> position;    // index in the laid-out tree
  std::vector<int> cursor;      // where the node's next child goes
  std::vector<int> inner;       // inner nodes, for the table
  std::vector<ClusterKey> key;
  std::vector<ClusterKey> tipKey;
  ClusterTable table;
};

// The rows of a tree whose rows are out of order, reordered so that the
// row entering each node comes before the rows leaving it; siblings keep
// their row order.
void rowsParentsFirst(rooted::EdgeList const& edges, int count, Reader& r) {
  r.first.assign(count + 1, 0);
  for (int p : edges.parent) ++r.first[p];  // node p (1-based) counts at p
  for (int v = 0; v < count; ++v) r.first[v + 1] += r.first[v];
  r.kids.resize(edges.rows());
  r.cursor.assign(r.first.begin(), r.first.end() - 1);
  for (int row = 0; row < edges.rows(); ++row)
    r.kids[r.cursor[edges.parent[row] - 1]++] = edges.child[row];
  r.parentRow.clear();
  r.childRow.clear();
  r.stack.assign(1, edges.root - 1);
  while (!r.stack.empty()) {
    const int v = r.stack.back();
    r.stack.pop_back();
    for (int i = r.first[v]; i < r.first[v + 1]; ++i) {
      r.parentRow.push_back(v + 1);
      r.childRow.push_back(r.kids[i]);
      r.stack.push_back(r.kids[i] - 1);
    }
  }
}

// Below every node its tips, its nodes and its cluster key, its heaviest
// and its first child: rows in reverse meet a node's rows before the row
// entering it.
void countSubtrees(int const* parent, int const* child, int m, int nTip, int count,
                   Reader& r) {
  r.leaves.assign(count, 0);
  r.nodes.assign(count, 1);
  r.degree.assign(count, 0);
  r.heavy.assign(count, kNone);
  r.firstChild.resize(count);
  r.afterHeavy.resize(count);
  r.key.assign(count, ClusterKey());
  for (int v = 0; v < nTip; ++v) {
    r.leaves[v] = 1;
    r.key[v] = r.tipKey[v];
  }
  for (int row = m - 1; row >= 0; --row) {
    const int p = parent[row] - 1, c = child[row] - 1;
    // Equal sizes: the earlier row wins, as it comes later here.
    if (r.heavy[p] == kNone || r.leaves[c] >= r.leaves[r.heavy[p]]) {
      r.heavy[p] = c;
      r.afterHeavy[p] = r.nodes[p] - 1;
    }
    r.leaves[p] += r.leaves[c];
    r.nodes[p] += r.nodes[c];
    r.key[p] += r.key[c];
    ++r.degree[p];
    r.firstChild[p] = c;
  }
}

// Lays the tree out in its heaviest-first preorder without a walk: a
// node's heaviest child follows it, then the others in row order, each
// after the subtrees of the ones before it, except that the first child
// takes the heaviest one's place among them. Rows come parents first, so a
// node is placed before its children.
std::vector<InputNode> readTree(rooted::EdgeList const& edges, int nTip, Reader& r) {
  const int count = std::max(nTip, edges.nNode);
  int const* parent = edges.parent.data();
  int const* child = edges.child.data();
  if (!rooted::inPreorder(edges)) {
    rowsParentsFirst(edges, count, r);
    parent = r.parentRow.data();
    child = r.childRow.data();
  }
  const int m = edges.rows();
  countSubtrees(parent, child, m, nTip, count, r);
  // A checked tree has one node more than rows.
  std::vector<InputNode> tree(m + 1);
  r.position.resize(count);
  r.cursor.resize(count);
  auto place = [&](int v, int at, int up) {
    // Field by field: a whole-struct copy from the stack stalls on the
    // narrower stores that built it.
    InputNode& node = tree[at];
    node.parent = up;
    node.label = v < nTip ? v : -1;
    node.degree = r.degree[v];
    node.cluster = v;  // tips keep it; inner nodes get theirs below
    r.position[v] = at;
    if (v >= nTip) r.cursor[v] = at + 1 + r.nodes[r.heavy[v]];
  };
  place(edges.root - 1, 0, kNone);
  for (int row = 0; row < m; ++row) {
    const int p = parent[row] - 1, c = child[row] - 1;
    const int at = r.position[p];
    const int heavy = r.heavy[p], firstChild = r.firstChild[p];
    if (c == heavy) {
      place(c, at + 1, at);
      if (c != firstChild) r.cursor[p] += r.nodes[firstChild];
    } else if (c == firstChild) {
      // after the heaviest and the children between the two
      place(c, at + r.nodes[p] - r.nodes[c] - r.afterHeavy[p], at);
    } else {
      place(c, r.cursor[p], at);
      r.cursor[p] += r.nodes[c];
    }
  }
  // A tip's cluster is its own id; the inner clusters are looked up with
  // the table's slots fetched a few nodes ahead.
  r.inner.assign(1, edges.root - 1);
  for (int row = 0; row < m; ++row) {
    const int c = child[row] - 1;
    if (c < nTip)
      ++r.table.count[c];
    else
      r.inner.push_back(c);
  }
  // No growth within a tree, so that slots can be fetched ahead.
  r.table.index.reserve(r.inner.size());
  constexpr std::size_t kAhead = 16;
  const std::size_t n = r.inner.size();
  for (std::size_t k = 0; k < std::min(kAhead, n); ++k)
    r.table.index.prefetch(r.key[r.inner[k]].a);
  for (std::size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) r.table.index.prefetch(r.key[r.inner[k + kAhead]].a);
    const int v = r.inner[k];
    InputNode& node = tree[r.position[v]];
    node.cluster = r.table.idOf(r.key[v], r.leaves[v], nTip);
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
