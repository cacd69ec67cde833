// BHV triples of ape trees: each edge matrix, with its edge lengths, becomes
// the (membership, lengths, leaf) triple that the tree-space routines read.
//
// The tips are numbered 1..n in one shared label order, and tip t takes
// column rank[t] (plus one for rooted trees, whose column 1 stands for the
// root). Each edge into an inner node with 2..nCol - 2 tips below is one
// membership row marking those tips, rows in increasing node number. The
// other edges are pendant edges: one tip below adds to that tip's leaf
// length; in a rooted tree all n tips below (a root with a single child)
// adds to the root's; in an unrooted tree n - 1 below adds to the one tip
// outside, and n below is no edge at all. The sums run in the order of the
// R reference (bottom-up along a chain, then by node number), so every
// tree gets the same bits wherever it is converted.
//
// Edge matrices come in any row order, rooted anywhere; they are checked
// here rather than by rooted::readEdgeMatrices, which folds chains of
// single-child nodes and a single-child root away, and with them lengths
// that BHV tree space keeps.
#include "bhv/tree_space.h"

#include "entry/interrupt_poll.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace {

char const* const kRoutine = "cpp_bhv_phylo_triples";

[[noreturn]] void reject(int treeNumber, std::string const& problem) {
  Rcpp::stop("%s: tree %d: %s", kRoutine, treeNumber, problem);
}

std::string rowText(int row) { return "row " + std::to_string(row + 1); }

std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// One tree's edges as node numbers, row by row.
struct EdgeRows {
  std::vector<int> parent, child;
  int largest = 0;
};

// The rows of an integer or double edge matrix; every entry must be a
// whole number from 1 up to twice the rows (a tree of r rows has r + 1
// nodes; gaps in the numbering are allowed, a stray huge number is not).
void readEdgeRows(SEXP edge, int treeNumber, EdgeRows& rows) {
  if (!(TYPEOF(edge) == INTSXP || TYPEOF(edge) == REALSXP) || !Rf_isMatrix(edge))
    reject(treeNumber, "the edge matrix is not a numeric matrix");
  const int nRow = Rf_nrows(edge);
  const int nCol = Rf_ncols(edge);
  if (nCol != 2)
    reject(treeNumber, "the edge matrix has " + std::to_string(nCol) +
                           " column(s), expected 2 (parent, child)");
  const std::int64_t bound =
      std::min<std::int64_t>(2 * (static_cast<std::int64_t>(nRow) + 1), INT_MAX - 1);
  rows.parent.resize(nRow);
  rows.child.resize(nRow);
  rows.largest = 0;
  for (int col = 0; col < 2; ++col) {
    std::vector<int>& to = col == 0 ? rows.parent : rows.child;
    for (int r = 0; r < nRow; ++r) {
      const std::size_t at = r + static_cast<std::size_t>(col) * nRow;
      double value;
      if (TYPEOF(edge) == INTSXP) {
        const int v = INTEGER(edge)[at];
        value = v == NA_INTEGER ? NAN : v;
      } else {
        value = REAL(edge)[at];
      }
      if (std::isnan(value)) reject(treeNumber, "missing node number in " + rowText(r));
      if (!(value >= 1 && value <= static_cast<double>(bound)) || value != std::floor(value))
        reject(treeNumber, "node number " + numberText(value) + " in " + rowText(r) +
                               " is not a whole number from 1 to " + std::to_string(bound) +
                               " (twice the rows)");
      to[r] = static_cast<int>(value);
      if (to[r] > rows.largest) rows.largest = to[r];
    }
  }
}

// A checked tree: the parent of every node (0 for the root and unused
// numbers) and its nodes in preorder, the root first.
struct NodeTree {
  std::vector<int> parent;
  std::vector<int> parentRow;  // the row entering each node, -1 if none
  std::vector<int> preorder;
  int root = 0;
};

// Stops unless the rows form one rooted tree on the tips 1..nTip: no tip
// has children, no node has two parents, one node has children but no
// parent, and every row and tip hangs below it.
void buildNodeTree(EdgeRows const& rows, int nTip, int treeNumber, NodeTree& tree) {
  const int nRow = static_cast<int>(rows.parent.size());
  const int nNode = rows.largest;
  tree.parent.assign(static_cast<std::size_t>(nNode) + 1, 0);
  tree.parentRow.assign(static_cast<std::size_t>(nNode) + 1, -1);
  std::vector<int> childCount(static_cast<std::size_t>(nNode) + 2, 0);
  for (int r = 0; r < nRow; ++r) {
    const int p = rows.parent[r], c = rows.child[r];
    if (p <= nTip)
      reject(treeNumber, "tip " + std::to_string(p) + " has children (" + rowText(r) + ")");
    if (tree.parentRow[c] >= 0)
      reject(treeNumber, "node " + std::to_string(c) + " is the child of " +
                             rowText(tree.parentRow[c]) + " and " + rowText(r));
    tree.parentRow[c] = r;
    tree.parent[c] = p;
    ++childCount[p + 1];
  }
  for (int t = 1; t <= nTip; ++t) {
    if (t > nNode || tree.parentRow[t] < 0)
      reject(treeNumber, "tip " + std::to_string(t) + " is not the child of any row");
  }
  tree.root = 0;
  for (int v = nTip + 1; v <= nNode; ++v) {
    if (tree.parentRow[v] >= 0 || childCount[v + 1] == 0) continue;
    if (tree.root)
      reject(treeNumber, "nodes " + std::to_string(tree.root) + " and " + std::to_string(v) +
                             " both have children but no parent: a tree has one root");
    tree.root = v;
  }
  // Children of each node back to back, for a walk down from the root.
  for (int v = 0; v <= nNode; ++v) childCount[v + 1] += childCount[v];
  std::vector<int> children(nRow);
  std::vector<int> cursor(childCount.begin(), childCount.end() - 1);
  for (int r = 0; r < nRow; ++r) children[cursor[rows.parent[r]]++] = rows.child[r];
  tree.preorder.clear();
  if (tree.root) {
    std::vector<int> stack{tree.root};
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      tree.preorder.push_back(v);
      for (int k = childCount[v]; k < childCount[v + 1]; ++k) stack.push_back(children[k]);
    }
  }
  if (static_cast<int>(tree.preorder.size()) == nRow + 1) return;
  // Rows missed by the walk close a cycle (each node has one parent).
  std::vector<unsigned char> reached(static_cast<std::size_t>(nNode) + 1, 0);
  for (int v : tree.preorder) reached[v] = 1;
  for (int t = 1; t <= nTip; ++t) {
    if (!reached[t])
      reject(treeNumber, "tip " + std::to_string(t) + " is not reached from " +
                             (tree.root ? "the root " + std::to_string(tree.root)
                                        : std::string("a root: the edges form a cycle")));
  }
  for (int r = 0; r < nRow; ++r) {
    if (!reached[rows.child[r]])
      reject(treeNumber, rowText(r) + " is not connected to the root " +
                             std::to_string(tree.root) + " (the edges form a cycle)");
  }
}

}  // namespace

Rcpp::List cpp_bhv_phylo_triples(Rcpp::List edges, Rcpp::List edgeLengths,
                                 Rcpp::IntegerVector rank, bool rooted,
                                 Rcpp::NumericVector rootEdges) {
  const R_xlen_t m = edges.size();
  if (edgeLengths.size() != m || (rooted && rootEdges.size() != m))
    Rcpp::stop("%s: %d edge matrices but %d length vectors%s", kRoutine,
               static_cast<int>(m), static_cast<int>(edgeLengths.size()),
               rooted ? (" and " + std::to_string(rootEdges.size()) + " root edges").c_str()
                      : "");
  const int n = static_cast<int>(rank.size());
  if (n < 2) Rcpp::stop("%s: the trees need at least two tips, not %d", kRoutine, n);
  // rank must be a permutation of 1..n, as it names the columns
  {
    std::vector<unsigned char> seen(static_cast<std::size_t>(n) + 1, 0);
    for (int t = 0; t < n; ++t) {
      const int k = rank[t];
      if (k == NA_INTEGER || k < 1 || k > n || seen[k])
        Rcpp::stop("%s: rank must hold each of 1..%d once", kRoutine, n);
      seen[k] = 1;
    }
  }
  const int nCol = n + (rooted ? 1 : 0);
  // The column of tip t (1-based), 0-based.
  std::vector<int> column(static_cast<std::size_t>(n) + 1, 0);
  for (int t = 1; t <= n; ++t) column[t] = rank[t - 1] - 1 + (rooted ? 1 : 0);

  Rcpp::List memberships(m), lengthsOut(m), leaves(m);
  entry::InterruptPoll poll;
  EdgeRows rows;
  NodeTree tree;
  std::vector<int> size, rowOf;
  std::vector<std::int64_t> tipSum;
  std::vector<double> above, restSum;
  std::vector<unsigned char> restSeen;
  for (R_xlen_t i = 0; i < m; ++i) {
    const int number = static_cast<int>(i) + 1;
    readEdgeRows(edges[i], number, rows);
    const Rcpp::NumericVector len = Rcpp::as<Rcpp::NumericVector>(edgeLengths[i]);
    const int nRow = static_cast<int>(rows.parent.size());
    if (len.size() != nRow)
      reject(number, std::to_string(len.size()) + " edge length(s) for " +
                         std::to_string(nRow) + " edges");
    buildNodeTree(rows, n, number, tree);
    const int nNode = rows.largest;
    poll.add(nRow);

    // The length of the edge into each node (0 for the root and unused
    // numbers), and the tips below each node other than the root.
    above.assign(static_cast<std::size_t>(nNode) + 1, 0.0);
    for (int r = 0; r < nRow; ++r) above[rows.child[r]] = len[r];
    size.assign(static_cast<std::size_t>(nNode) + 1, 0);
    tipSum.assign(static_cast<std::size_t>(nNode) + 1, 0);
    for (int t = 1; t <= n; ++t) {
      size[t] = 1;
      tipSum[t] = t;
    }
    for (std::size_t k = tree.preorder.size(); k-- > 1;) {
      const int v = tree.preorder[k];
      size[tree.parent[v]] += size[v];
      tipSum[tree.parent[v]] += tipSum[v];
    }
    for (int t = 1; t <= n; ++t) size[t] = 0;  // tips are below no edge of their own
    size[tree.root] = 0;

    Rcpp::NumericVector leaf(nCol);
    for (int t = 1; t <= n; ++t) leaf[column[t]] = above[t];
    if (rooted) leaf[0] = 0.0 + rootEdges[i];
    // a chain of single-child nodes above a tip is that tip's pendant edge
    for (int t = 1; t <= n; ++t) {
      int v = tree.parent[t];
      if (v == tree.root || size[v] != 1) continue;
      double sum = 0;
      for (; v != tree.root && size[v] == 1; v = tree.parent[v]) sum += above[v];
      leaf[column[t]] = leaf[column[t]] + sum;
    }
    if (rooted) {
      // above all tips: the root's own pendant edge
      double sum = 0;
      bool any = false;
      for (int v = n + 1; v <= nNode; ++v) {
        if (size[v] != n) continue;
        sum += above[v];
        any = true;
      }
      if (any) leaf[0] = leaf[0] + sum;
    } else {
      // all tips but one below: the pendant edge of the tip outside
      restSum.assign(nCol, 0.0);
      restSeen.assign(nCol, 0);
      for (int v = n + 1; v <= nNode; ++v) {
        if (size[v] != n - 1) continue;
        const std::int64_t outside =
            static_cast<std::int64_t>(n) * (n + 1) / 2 - tipSum[v];
        const int c = column[outside];
        restSum[c] += above[v];
        restSeen[c] = 1;
      }
      for (int c = 0; c < nCol; ++c) {
        if (restSeen[c]) leaf[c] = leaf[c] + restSum[c];
      }
    }

    // membership: nSplits x nCol raw, by column (R's layout); entry
    // (row of node v, column of tip t) is 1 when t is below v
    rowOf.assign(static_cast<std::size_t>(nNode) + 1, -1);
    int nSplits = 0;
    for (int v = n + 1; v <= nNode; ++v) {
      if (size[v] >= 2 && size[v] <= nCol - 2) rowOf[v] = nSplits++;
    }
    Rcpp::RawMatrix membership(nSplits, nCol);
    Rcpp::NumericVector splitLength(nSplits);
    for (int v = n + 1; v <= nNode; ++v) {
      if (rowOf[v] >= 0) splitLength[rowOf[v]] = above[v];
    }
    Rbyte* cell = RAW(membership);
    std::int64_t marks = 0;
    for (int t = 1; t <= n; ++t) {
      Rbyte* tipColumn = cell + static_cast<std::size_t>(column[t]) * nSplits;
      for (int v = tree.parent[t]; v != tree.root; v = tree.parent[v]) {
        if (rowOf[v] >= 0) {
          tipColumn[rowOf[v]] = 1;
          ++marks;
        }
      }
    }
    poll.add(marks + n);
    memberships[i] = membership;
    lengthsOut[i] = splitLength;
    leaves[i] = leaf;
  }
  return Rcpp::List::create(Rcpp::Named("membership") = memberships,
                            Rcpp::Named("lengths") = lengthsOut,
                            Rcpp::Named("leaf") = leaves);
}
