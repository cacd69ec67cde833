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

// What the reader learns of one node, in one place so that a row touches
// two nodes' cache lines and no more.
struct Subtree {
  ClusterKey key;
  int leaves, nodes, degree;
  int heavy;       // the first child with the most tips
  int firstChild;  // the child of the node's first row
  int afterHeavy;  // nodes below the children after the heaviest
  int position;    // index in the laid-out tree
  int cursor;      // where the node's next child goes
};

// Scratch of the reader, reused tree after tree; arrays by node number
// (0-based) but `rows`.
struct Reader {
  std::vector<int> parentRow, childRow;  // rows parents first, if the input's are not
  std::vector<int> first, kids, cursor, stack;  // children by node, for that reordering
  std::vector<Subtree> sub;
  std::vector<int> inner;  // inner nodes, for the table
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
  r.sub.resize(count);
  for (int v = 0; v < count; ++v) {
    const bool tip = v < nTip;
    r.sub[v] = Subtree{tip ? r.tipKey[v] : ClusterKey(), tip ? 1 : 0, 1, 0, kNone, kNone, 0, 0, 0};
  }
  for (int row = m - 1; row >= 0; --row) {
    Subtree& p = r.sub[parent[row] - 1];
    const int c = child[row] - 1;
    Subtree const& below = r.sub[c];
    // Equal sizes: the earlier row wins, as it comes later here.
    if (p.heavy == kNone || below.leaves >= r.sub[p.heavy].leaves) {
      p.heavy = c;
      p.afterHeavy = p.nodes - 1;
    }
    p.leaves += below.leaves;
    p.nodes += below.nodes;
    p.key += below.key;
    ++p.degree;
    p.firstChild = c;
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
  auto place = [&](int v, int at, int up) {
    // Field by field: a whole-struct copy from the stack stalls on the
    // narrower stores that built it.
    InputNode& node = tree[at];
    Subtree& s = r.sub[v];
    node.parent = up;
    node.label = v < nTip ? v : -1;
    node.degree = s.degree;
    node.cluster = v;  // tips keep it; inner nodes get theirs below
    s.position = at;
    if (v >= nTip) s.cursor = at + 1 + r.sub[s.heavy].nodes;
  };
  place(edges.root - 1, 0, kNone);
  for (int row = 0; row < m; ++row) {
    Subtree& p = r.sub[parent[row] - 1];
    const int c = child[row] - 1;
    const int at = p.position;
    if (c == p.heavy) {
      place(c, at + 1, at);
      if (c != p.firstChild) p.cursor += r.sub[p.firstChild].nodes;
    } else if (c == p.firstChild) {
      // after the heaviest and the children between the two
      place(c, at + p.nodes - r.sub[c].nodes - p.afterHeavy, at);
    } else {
      place(c, p.cursor, at);
      p.cursor += r.sub[c].nodes;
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
    r.table.index.prefetch(r.sub[r.inner[k]].key.a);
  for (std::size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) r.table.index.prefetch(r.sub[r.inner[k + kAhead]].key.a);
    Subtree const& s = r.sub[r.inner[k]];
    InputNode& node = tree[s.position];
    node.cluster = r.table.idOf(s.key, s.leaves, nTip);
    ++r.table.count[node.cluster];
  }
  return tree;
}

}  // namespace

InputTrees readInputTrees(std::vector<rooted::EdgeList> const& edges, int nTip) {
  InputTrees inputs;
  inputs.nTip = nTip;
  Reader reader;
  reader.tipKey = rooted::tipKeys(nTip);
  reader.table.count.assign(nTip, 0);  // ids 0..nTip-1 are the tips
  entry::InterruptPoll poll;
  inputs.trees.reserve(edges.size());
  for (rooted::EdgeList const& edge : edges) {
    inputs.trees.push_back(readTree(edge, nTip, reader));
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
