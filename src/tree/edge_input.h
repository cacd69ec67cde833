// The one gate through which every edge matrix from R passes before a
// consensus method reads it.
#ifndef PALVETRA_TREE_EDGE_INPUT_H
#define PALVETRA_TREE_EDGE_INPUT_H

#include <Rcpp.h>

#include <vector>

namespace rooted {

// A checked tree from R, as every reader takes it. Row r is the edge
// parent[r] -> child[r], node numbers as in R (tips 1..nTip, inner nodes
// above), rows in the input's order. Every tip is reached exactly once from
// the root, every row lies below the root, every inner node has at least two
// children (single-child nodes are collapsed into their child; only the
// root of a one-tip tree keeps its single child), and a matrix without rows
// stands for the star tree rooted at nTip + 1. Numbers of collapsed or
// unused nodes stay unused, so node arrays need nNode slots. When the tree
// was read with edge lengths, length[r] is row r's length (a collapsed
// chain's lengths summed into the row above it); otherwise it is empty.
struct EdgeList {
  int nTip = 0;
  int nNode = 0;  // largest node number in the rows
  int root = 0;   // node number of the root
  bool preorder = true;  // every row comes after the row entering its parent
  std::vector<int> parent;
  std::vector<int> child;
  std::vector<double> length;

  int rows() const { return static_cast<int>(parent.size()); }
};

// Asks for the rows of a tree (and its lengths, with `lengths`) from
// memory ahead of their use: a pass over a large sample calls it for the
// next tree while it reads one, so that each tree's rows arrive while the
// one before is read rather than one wait after another.
void prefetchTree(EdgeList const& tree, bool lengths);

// The rows leaving each node, back to back and in row order: node v's are
// row[first[v]..first[v + 1]).
struct RowsByParent {
  std::vector<int> first;
  std::vector<int> row;
  std::vector<int> cursor;
};

// Fills `out` from the parents of m rows, node numbers 0..nNode.
void rowsByParent(int const* parent, int m, int nNode, RowsByParent& out);

// Work arrays of the check, reused from one tree of a list to the next.
struct EdgeCheckScratch {
  std::vector<int> childRow;    // node -> the row entering it, or -1
  std::vector<int> degree;      // node -> its number of children
  std::vector<int> lastChild;   // node -> the child in its last row
  RowsByParent kids;
  std::vector<unsigned char> reached;
  std::vector<int> stack;
  // Of the last tree checked: whether it took the common path (rows in
  // preorder, no single-child node: degree[root] is then its root's
  // children), and whether its rows are then in cladewise order.
  bool plain = false;
  bool cladewise = false;
};

// How a tree's rows are read and what the messages say of it.
struct EdgeCheck {
  char const* routine = "";
  int treeNumber = 0;
  // The tips carry labels (an ape tree): a tip count that differs from the
  // labels' is named as such.
  bool labelled = false;
  // The root is the one parent that is no row's child, wherever its row is
  // (otherwise the parent in row 1).
  bool anyRootRow = false;
  // Single-child nodes and their rows stay (tree space keeps their lengths).
  bool keepSingles = false;
  // A tree of the common path whose rows are in cladewise order is
  // returned without its rows (or lengths), which are then the cells as
  // given: the caller reads them there (EdgeCheckScratch::plain and
  // cladewise tell it so).
  bool leaveRows = false;
};

// Stops with "<routine>: tree <k>: <problem>" unless the m rows (parents
// in cell[0..m), children in cell[m..2m)) describe a rooted tree on the
// tips 1..nTip (see EdgeList), and returns it collapsed. `length`, when not
// null, holds one length per row.
EdgeList checkEdgeRows(int const* cell, int m, int nTip, EdgeCheck const& how,
                       double const* length, EdgeCheckScratch& scratch);

// The cells of an R edge matrix (integer, or double holding whole numbers)
// as node numbers, parents then children; stops naming the tree when it is
// not a numeric two-column matrix with rows.
void readEdgeCells(SEXP edge, EdgeCheck const& how, std::vector<int>& cells);

// Converts every list element to an integer matrix ("Not a matrix." for one
// without dimensions) and checks it. Also rejects nTip < 1, and an nTip
// whose Newick text could not be returned as an R string.
std::vector<EdgeList> readEdgeMatrices(Rcpp::List const& trees, int nTip,
                                       char const* routine);

// The same with edge lengths: lengths[k] is a numeric vector with one
// finite length per row of tree k's matrix.
std::vector<EdgeList> readEdgeMatrices(Rcpp::List const& trees,
                                       Rcpp::List const& lengths, int nTip,
                                       char const* routine);

// Whether every row comes after the row that enters its parent, as the
// methods that read depths in row order need.
bool inPreorder(EdgeList const& tree);

}  // namespace rooted

#endif
