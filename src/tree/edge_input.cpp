#include "tree/edge_input.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace rooted {

namespace {

[[noreturn]] void reject(char const* routine, int treeNumber,
                         std::string const& problem) {
  Rcpp::stop("%s: tree %d: %s", routine, treeNumber, problem);
}

std::string rowText(int row) { return "row " + std::to_string(row + 1); }

// Largest node number, after making sure every number is present and
// positive.
int largestNodeNumber(int const* cell, int m, char const* routine,
                      int treeNumber) {
  int largest = 0;
  for (int col = 0; col < 2; ++col) {
    for (int r = 0; r < m; ++r) {
      int node = cell[r + static_cast<std::size_t>(col) * m];
      if (node == NA_INTEGER)
        reject(routine, treeNumber, "missing node number in " + rowText(r));
      if (node < 1)
        reject(routine, treeNumber,
               "node number " + std::to_string(node) + " in " + rowText(r) +
                   " is not positive");
      largest = std::max(largest, node);
    }
  }
  return largest;
}

EdgeList starTree(int nTip) {
  EdgeList star;
  star.nTip = nTip;
  star.nNode = nTip + 1;
  star.root = nTip + 1;
  star.parent.assign(nTip, nTip + 1);
  for (int t = 1; t <= nTip; ++t) star.child.push_back(t);
  return star;
}

// Rows of each parent, back to back: node v's are row[first[v]..first[v+1]).
struct ChildRows {
  std::vector<int> first;
  std::vector<int> row;
  std::vector<int> cursor;
};

// The check's arrays, reused from one tree of a list to the next.
struct CheckScratch {
  std::vector<int> childRow;    // node -> the row entering it, or -1
  std::vector<int> degree;      // node -> its number of children
  std::vector<int> lastChild;   // node -> the child in its last row
  ChildRows kids;
  std::vector<unsigned char> reached;
  std::vector<int> stack;
};

void childRows(int const* cell, int m, int nNode, ChildRows& out) {
  out.first.assign(static_cast<std::size_t>(nNode) + 2, 0);
  for (int r = 0; r < m; ++r) ++out.first[cell[r] + 1];
  for (int v = 0; v <= nNode; ++v) out.first[v + 1] += out.first[v];
  out.row.resize(m);
  out.cursor.assign(out.first.begin(), out.first.end() - 1);
  for (int r = 0; r < m; ++r) out.row[out.cursor[cell[r]]++] = r;
}

// Whether every row's parent is the root or entered by an earlier row.
// Such rows all hang below the root, by induction on the row.
bool rowsInPreorder(int const* cell, int m, int root, std::vector<int> const& childRow) {
  for (int r = 0; r < m; ++r) {
    const int parent = cell[r];
    if (parent != root && static_cast<unsigned>(childRow[parent]) >= static_cast<unsigned>(r))
      return false;
  }
  return true;
}

// Rows out of preorder: a walk from the root must reach each row once
// (every node has at most one parent), or the first stray tip or row is
// named.
void checkReachedFromRoot(int const* cell, int m, int nTip, int largest, int root,
                          char const* routine, int treeNumber, CheckScratch& scratch) {
  ChildRows& kids = scratch.kids;
  childRows(cell, m, largest, kids);
  std::vector<unsigned char>& reached = scratch.reached;
  reached.assign(static_cast<std::size_t>(largest) + 1, 0);
  std::vector<int>& stack = scratch.stack;
  stack.assign(1, root);
  reached[root] = 1;
  int reachedRows = 0;
  while (!stack.empty()) {
    int v = stack.back();
    stack.pop_back();
    for (int k = kids.first[v]; k < kids.first[v + 1]; ++k) {
      int c = cell[kids.row[k] + m];
      reached[c] = 1;
      ++reachedRows;
      stack.push_back(c);
    }
  }
  if (reachedRows == m) return;
  for (int tip = 1; tip <= nTip; ++tip)
    if (!reached[tip])
      reject(routine, treeNumber,
             "tip " + std::to_string(tip) + " is not reached from the root " +
                 std::to_string(root));
  for (int r = 0; r < m; ++r)
    if (!reached[cell[r]])
      reject(routine, treeNumber,
             rowText(r) + " is not connected to the root " + std::to_string(root));
}

EdgeList checkEdge(Rcpp::IntegerMatrix const& edge, int nTip, char const* routine,
                   int treeNumber, CheckScratch& scratch, double const* length) {
  const int m = edge.nrow();
  if (m == 0) {
    if (nTip > 5)
      reject(routine, treeNumber,
             "the edge matrix has no rows but nTip is " +
                 std::to_string(nTip));
    EdgeList star = starTree(nTip);
    if (length) star.length.assign(nTip, 0.0);
    return star;
  }
  if (edge.ncol() < 2)
    reject(routine, treeNumber,
           "the edge matrix has " + std::to_string(edge.ncol()) +
               " column(s), expected 2 (parent, child)");
  int const* cell = edge.begin();
  int largest = largestNodeNumber(cell, m, routine, treeNumber);
  if (nTip > largest)
    reject(routine, treeNumber,
           "nTip is " + std::to_string(nTip) +
               " but the largest node number is " + std::to_string(largest));
  // Node arrays are sized by the largest number; bound it by the matrix
  // size so that a stray huge number cannot exhaust memory.
  if (static_cast<std::int64_t>(largest) > 2 * (static_cast<std::int64_t>(m) + 1))
    reject(routine, treeNumber,
           "node number " + std::to_string(largest) +
               " is too large for a matrix of " + std::to_string(m) + " rows");

  std::vector<int>& childRow = scratch.childRow;
  std::vector<int>& degree = scratch.degree;
  std::vector<int>& lastChild = scratch.lastChild;
  childRow.assign(static_cast<std::size_t>(largest) + 1, -1);
  degree.assign(static_cast<std::size_t>(largest) + 1, 0);
  lastChild.resize(static_cast<std::size_t>(largest) + 1);
  for (int r = 0; r < m; ++r) {
    int parent = cell[r];
    int child = cell[r + m];
    if (parent <= nTip)
      reject(routine, treeNumber,
             "tip " + std::to_string(parent) + " has children (" +
                 rowText(r) + ")");
    if (childRow[child] >= 0)
      reject(routine, treeNumber,
             "node " + std::to_string(child) + " is the child of " +
                 rowText(childRow[child]) + " and " + rowText(r));
    childRow[child] = r;
    ++degree[parent];
    lastChild[parent] = child;
  }
  const int root = cell[0];
  if (childRow[root] >= 0)
    reject(routine, treeNumber,
           "the root " + std::to_string(root) +
               " (parent in row 1) is also the child in " +
               rowText(childRow[root]));
  for (int tip = 1; tip <= nTip; ++tip)
    if (childRow[tip] < 0)
      reject(routine, treeNumber,
             "tip " + std::to_string(tip) + " is not the child of any row");
  for (int r = 0; r < m; ++r) {
    int child = cell[r + m];
    if (child > nTip && degree[child] == 0)
      reject(routine, treeNumber,
             "node " + std::to_string(child) + " (" + rowText(r) +
                 ") has no children, but only nodes 1.." +
                 std::to_string(nTip) + " are tips");
  }
  const bool preorder = rowsInPreorder(cell, m, root, childRow);
  if (!preorder)
    checkReachedFromRoot(cell, m, nTip, largest, root, routine, treeNumber, scratch);

  EdgeList tree;
  tree.nTip = nTip;
  tree.nNode = largest;
  tree.preorder = preorder;
  // A root with a single inner child is that child; a one-tip tree keeps
  // a root above its tip.
  tree.root = root;
  while (degree[tree.root] == 1 && lastChild[tree.root] > nTip) tree.root = lastChild[tree.root];
  if (std::find(degree.begin() + nTip + 1, degree.end(), 1) == degree.end()) {
    tree.parent.assign(cell, cell + m);
    tree.child.assign(cell + m, cell + 2 * static_cast<std::size_t>(m));
    if (length) tree.length.assign(length, length + m);
    return tree;
  }
  // Rows leaving a single-child node are folded into the row above it,
  // whose child becomes the end of the chain. Preorder survives: a chain's
  // top row comes before all its rows.
  tree.parent.reserve(m);
  tree.child.reserve(m);
  for (int r = 0; r < m; ++r) {
    int parent = cell[r];
    if (degree[parent] == 1 && parent != tree.root) continue;
    int child = cell[r + m];
    double sum = length ? length[r] : 0.0;
    while (degree[child] == 1) {
      child = lastChild[child];
      if (length) sum += length[childRow[child]];
    }
    tree.parent.push_back(parent);
    tree.child.push_back(child);
    if (length) tree.length.push_back(sum);
  }
  return tree;
}

}  // namespace

EdgeList checkEdgeMatrix(Rcpp::IntegerMatrix const& edge, int nTip,
                         char const* routine, int treeNumber,
                         double const* length) {
  CheckScratch scratch;
  return checkEdge(edge, nTip, routine, treeNumber, scratch, length);
}

namespace {

// The checks of readEdgeMatrices on nTip, before any tree is read.
void checkTipCount(int nTip, char const* routine) {
  if (nTip < 1) Rcpp::stop("%s: nTip must be at least 1, not %d", routine, nTip);
  // Even the star tree's text holds every tip number and a separator each;
  // R cannot return a string longer than INT_MAX bytes.
  std::int64_t textLength = 2;
  for (std::int64_t digits = 1, low = 1; low <= nTip; ++digits, low *= 10)
    textLength += (std::min<std::int64_t>(nTip, 10 * low - 1) - low + 1) *
                  (digits + 1);
  if (textLength > INT_MAX)
    Rcpp::stop("%s: nTip %d is too large: the Newick text of %d tips is "
               "longer than R's string limit of %d bytes",
               routine, nTip, nTip, INT_MAX);
}

}  // namespace

std::vector<EdgeList> readEdgeMatrices(Rcpp::List const& trees, int nTip,
                                       char const* routine) {
  checkTipCount(nTip, routine);
  std::vector<EdgeList> edges;
  edges.reserve(trees.size());
  CheckScratch scratch;
  for (R_xlen_t i = 0; i < trees.size(); ++i) {
    Rcpp::IntegerMatrix edge = trees[i];
    edges.push_back(
        checkEdge(edge, nTip, routine, static_cast<int>(i + 1), scratch, nullptr));
  }
  return edges;
}

std::vector<EdgeList> readEdgeMatrices(Rcpp::List const& trees,
                                       Rcpp::List const& lengths, int nTip,
                                       char const* routine) {
  checkTipCount(nTip, routine);
  if (lengths.size() != trees.size())
    Rcpp::stop("%s: %d edge length vector(s) for %d tree(s)", routine,
               static_cast<int>(lengths.size()), static_cast<int>(trees.size()));
  std::vector<EdgeList> edges;
  edges.reserve(trees.size());
  CheckScratch scratch;
  for (R_xlen_t i = 0; i < trees.size(); ++i) {
    Rcpp::IntegerMatrix edge = trees[i];
    Rcpp::NumericVector length = lengths[i];
    const int k = static_cast<int>(i + 1);
    if (length.size() != edge.nrow())
      reject(routine, k,
             std::to_string(length.size()) + " edge length(s) for " +
                 std::to_string(edge.nrow()) + " rows");
    for (double l : length)
      if (!std::isfinite(l)) reject(routine, k, "an edge length is not finite");
    edges.push_back(checkEdge(edge, nTip, routine, k, scratch, length.begin()));
  }
  return edges;
}

bool inPreorder(EdgeList const& tree) { return tree.preorder; }

}  // namespace rooted
