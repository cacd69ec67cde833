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
// Edge matrices come in any row order, rooted anywhere; they pass the
// shared edge check in the mode that keeps single-child nodes and their
// lengths, which tree space keeps.
#include "bhv/phylo_triples.h"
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

// A checked tree: the parent of every node (0 for the root and unused
// numbers) and its nodes in preorder, the root first.
struct NodeTree {
  std::vector<int> parent;
  std::vector<int> preorder;
  int root = 0;
};

void buildNodeTree(rooted::EdgeList const& edges, NodeTree& tree) {
  const int nRow = edges.rows();
  const int nNode = edges.nNode;
  tree.root = edges.root;
  tree.parent.assign(static_cast<std::size_t>(nNode) + 1, 0);
  for (int r = 0; r < nRow; ++r) tree.parent[edges.child[r]] = edges.parent[r];
  // Children of each node back to back, for a walk down from the root.
  rooted::RowsByParent kids;
  rooted::rowsByParent(edges.parent.data(), nRow, nNode, kids);
  tree.preorder.clear();
  std::vector<int> stack{tree.root};
  while (!stack.empty()) {
    const int v = stack.back();
    stack.pop_back();
    tree.preorder.push_back(v);
    for (int k = kids.first[v]; k < kids.first[v + 1]; ++k)
      stack.push_back(edges.child[kids.row[k]]);
  }
}

struct PhyloTriple {
  Rcpp::RawMatrix membership;
  Rcpp::NumericVector lengths, leaf;
};

// The work arrays of the conversion, reused from one tree to the next.
struct Scratch {
  NodeTree tree;
  std::vector<int> size, rowOf;
  std::vector<std::int64_t> tipSum;
  std::vector<double> above, restSum;
  std::vector<unsigned char> restSeen;
};

// The triple of one checked tree (single-child nodes kept, a length per
// row); column[t] is tip t's column, 0-based.
PhyloTriple phyloTriple(rooted::EdgeList const& edges, std::vector<int> const& column,
                        bool rooted, double rootEdge, Scratch& work) {
  const int n = edges.nTip;
  const int nCol = n + (rooted ? 1 : 0);
  const int nRow = edges.rows();
  const int nNode = edges.nNode;
  NodeTree& tree = work.tree;
  buildNodeTree(edges, tree);

  // The length of the edge into each node (0 for the root and unused
  // numbers), and the tips below each node other than the root.
  std::vector<double>& above = work.above;
  std::vector<int>& size = work.size;
  std::vector<std::int64_t>& tipSum = work.tipSum;
  above.assign(static_cast<std::size_t>(nNode) + 1, 0.0);
  for (int r = 0; r < nRow; ++r) above[edges.child[r]] = edges.length[r];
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

  PhyloTriple out;
  Rcpp::NumericVector leaf(nCol);
  for (int t = 1; t <= n; ++t) leaf[column[t]] = above[t];
  if (rooted) leaf[0] = 0.0 + rootEdge;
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
    work.restSum.assign(nCol, 0.0);
    work.restSeen.assign(nCol, 0);
    for (int v = n + 1; v <= nNode; ++v) {
      if (size[v] != n - 1) continue;
      const std::int64_t outside = static_cast<std::int64_t>(n) * (n + 1) / 2 - tipSum[v];
      const int c = column[outside];
      work.restSum[c] += above[v];
      work.restSeen[c] = 1;
    }
    for (int c = 0; c < nCol; ++c) {
      if (work.restSeen[c]) leaf[c] = leaf[c] + work.restSum[c];
    }
  }

  // membership: nSplits x nCol raw, by column (R's layout); entry
  // (row of node v, column of tip t) is 1 when t is below v
  std::vector<int>& rowOf = work.rowOf;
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
  for (int t = 1; t <= n; ++t) {
    Rbyte* tipColumn = cell + static_cast<std::size_t>(column[t]) * nSplits;
    for (int v = tree.parent[t]; v != tree.root; v = tree.parent[v]) {
      if (rowOf[v] >= 0) tipColumn[rowOf[v]] = 1;
    }
  }
  out.membership = membership;
  out.lengths = splitLength;
  out.leaf = leaf;
  return out;
}

Rcpp::List tripleLists(std::vector<PhyloTriple> const& triples) {
  const R_xlen_t m = static_cast<R_xlen_t>(triples.size());
  Rcpp::List memberships(m), lengths(m), leaves(m);
  for (R_xlen_t i = 0; i < m; ++i) {
    memberships[i] = triples[i].membership;
    lengths[i] = triples[i].lengths;
    leaves[i] = triples[i].leaf;
  }
  return Rcpp::List::create(Rcpp::Named("membership") = memberships,
                            Rcpp::Named("lengths") = lengths, Rcpp::Named("leaf") = leaves);
}

}  // namespace

Rcpp::List bhv::phyloTriples(std::vector<rooted::EdgeList> const& trees,
                             std::vector<int> const& rank, bool rooted,
                             std::vector<double> const& rootEdges) {
  const int n = static_cast<int>(rank.size());
  // The column of tip t (1-based), 0-based.
  std::vector<int> column(static_cast<std::size_t>(n) + 1, 0);
  for (int t = 1; t <= n; ++t) column[t] = rank[t - 1] - 1 + (rooted ? 1 : 0);
  std::vector<PhyloTriple> triples;
  triples.reserve(trees.size());
  Scratch work;
  entry::InterruptPoll poll;
  for (std::size_t i = 0; i < trees.size(); ++i) {
    triples.push_back(phyloTriple(trees[i], column, rooted, rooted ? rootEdges[i] : 0.0, work));
    poll.add(static_cast<std::int64_t>(trees[i].rows()) * 4 + n);
  }
  return tripleLists(triples);
}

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
  std::vector<unsigned char> seen(static_cast<std::size_t>(n) + 1, 0);
  for (int t = 0; t < n; ++t) {
    const int k = rank[t];
    if (k == NA_INTEGER || k < 1 || k > n || seen[k])
      Rcpp::stop("%s: rank must hold each of 1..%d once", kRoutine, n);
    seen[k] = 1;
  }
  rooted::EdgeCheck how;
  how.routine = kRoutine;
  how.anyRootRow = true;
  how.keepSingles = true;
  rooted::EdgeCheckScratch scratch;
  std::vector<int> cells;
  std::vector<rooted::EdgeList> trees;
  trees.reserve(m);
  for (R_xlen_t i = 0; i < m; ++i) {
    how.treeNumber = static_cast<int>(i) + 1;
    rooted::readEdgeCells(edges[i], how, cells);
    const int nRow = static_cast<int>(cells.size() / 2);
    const Rcpp::NumericVector len = Rcpp::as<Rcpp::NumericVector>(edgeLengths[i]);
    if (len.size() != nRow)
      Rcpp::stop("%s: tree %d: %d edge length(s) for %d edges", kRoutine, how.treeNumber,
                 static_cast<int>(len.size()), nRow);
    trees.push_back(rooted::checkEdgeRows(cells.data(), nRow, n, how, len.begin(), scratch));
  }
  return bhv::phyloTriples(trees, std::vector<int>(rank.begin(), rank.end()), rooted,
                           std::vector<double>(rootEdges.begin(), rootEdges.end()));
}
