#include "tree/edge_input.h"

#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace rooted {

namespace {

[[noreturn]] void reject(EdgeCheck const& how, std::string const& problem) {
  Rcpp::stop("%s: tree %d: %s", how.routine, how.treeNumber, problem);
}

std::string rowText(int row) { return "row " + std::to_string(row + 1); }

// Largest node number, after making sure every number is present and
// positive.
int largestNodeNumber(int const* cell, int m, EdgeCheck const& how) {
  int largest = 0;
  for (int col = 0; col < 2; ++col) {
    for (int r = 0; r < m; ++r) {
      int node = cell[r + static_cast<std::size_t>(col) * m];
      if (node == NA_INTEGER) reject(how, "missing node number in " + rowText(r));
      if (node < 1)
        reject(how, "node number " + std::to_string(node) + " in " + rowText(r) +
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

// An ape tree whose edge matrix has another number of tips (childless
// nodes) than it has labels is refused as such, before its numbering is.
void checkTipCount(int const* cell, int m, int nTip, EdgeCheck const& how,
                   EdgeCheckScratch const& scratch) {
  int tips = 0;
  for (int r = 0; r < m; ++r) tips += scratch.degree[cell[r + m]] == 0;
  if (tips != nTip)
    reject(how, "its edge matrix has " + std::to_string(tips) + " tips but it has " +
                    std::to_string(nTip) + " tip labels");
}

[[noreturn]] void rejectTipParent(int const* cell, int r, EdgeCheck const& how) {
  reject(how, "tip " + std::to_string(cell[r]) + " has children (" + rowText(r) + ")");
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
void checkReachedFromRoot(int const* cell, int m, int nTip, int nNode, int root,
                          EdgeCheck const& how, EdgeCheckScratch& scratch) {
  RowsByParent& kids = scratch.kids;
  rowsByParent(cell, m, nNode, kids);
  std::vector<unsigned char>& reached = scratch.reached;
  reached.assign(static_cast<std::size_t>(nNode) + 1, 0);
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
      reject(how, "tip " + std::to_string(tip) + " is not reached from the root " +
                      std::to_string(root));
  for (int r = 0; r < m; ++r)
    if (!reached[cell[r]])
      reject(how, rowText(r) + " is not connected to the root " + std::to_string(root));
}

// The root: the parent in row 1, or for an ape tree the first parent that
// no row enters (any other such parent is then a part the walk does not
// reach).
int findRoot(int const* cell, int m, EdgeCheck const& how,
             std::vector<int> const& childRow) {
  const int first = cell[0];
  if (!how.anyRootRow) {
    if (childRow[first] >= 0)
      reject(how, "the root " + std::to_string(first) +
                      " (parent in row 1) is also the child in " +
                      rowText(childRow[first]));
    return first;
  }
  for (int r = 0; r < m; ++r)
    if (childRow[cell[r]] < 0) return cell[r];
  reject(how, "every node is the child of a row: the edges form a cycle");
}

// Rows leaving a single-child node are folded into the row above it, whose
// child becomes the end of the chain and whose length the sum along it.
// Preorder survives: a chain's top row comes before all its rows.
void collapseSingles(int const* cell, int m, double const* length,
                     EdgeCheckScratch const& scratch, EdgeList& tree) {
  std::vector<int> const& degree = scratch.degree;
  std::vector<int> const& lastChild = scratch.lastChild;
  tree.parent.reserve(m);
  tree.child.reserve(m);
  for (int r = 0; r < m; ++r) {
    int parent = cell[r];
    if (degree[parent] == 1 && parent != tree.root) continue;
    int child = cell[r + m];
    double sum = length ? length[r] : 0.0;
    while (degree[child] == 1) {
      child = lastChild[child];
      if (length) sum += length[scratch.childRow[child]];
    }
    tree.parent.push_back(parent);
    tree.child.push_back(child);
    if (length) tree.length.push_back(sum);
  }
}

}  // namespace

void prefetchTree(EdgeList const& tree, bool lengths) {
  platform::prefetchAll(tree.parent.data(), tree.parent.size());
  platform::prefetchAll(tree.child.data(), tree.child.size());
  if (lengths) platform::prefetchAll(tree.length.data(), tree.length.size());
}

void rowsByParent(int const* parent, int m, int nNode, RowsByParent& out) {
  out.first.assign(static_cast<std::size_t>(nNode) + 2, 0);
  for (int r = 0; r < m; ++r) ++out.first[parent[r] + 1];
  for (int v = 0; v <= nNode; ++v) out.first[v + 1] += out.first[v];
  out.row.resize(m);
  out.cursor.assign(out.first.begin(), out.first.end() - 1);
  for (int r = 0; r < m; ++r) out.row[out.cursor[parent[r]]++] = r;
}

namespace {

// The common case in two passes: rows in preorder, every inner node with
// two or more children, nothing to report. Fills `tree` and returns true
// only for such a tree; anything else (a fault, rows out of preorder,
// single-child nodes) is left to the full check, which names the fault.
// The second pass also tells whether the rows are in cladewise order.
bool readPlainTree(int const* cell, int m, int nTip, EdgeCheck const& how,
                   double const* length, EdgeCheckScratch& scratch, EdgeList& tree) {
  if (m == 0) return false;
  // The full check refuses node numbers below 1 (NA_INTEGER among them)
  // and above 2 (m + 1); as unsigned, v - 1 is below the bound only for
  // the others.
  const std::uint64_t bound = 2 * (static_cast<std::uint64_t>(m) + 1);
  const std::size_t slots = static_cast<std::size_t>(std::max<std::uint64_t>(bound, nTip)) + 1;
  std::vector<int>& childRow = scratch.childRow;
  std::vector<int>& degree = scratch.degree;
  // Filled bytewise (-1 is every bit set): these are cleared for every
  // tree of a sample.
  childRow.resize(slots);
  degree.resize(slots);
  int* childRowOf = childRow.data();
  int* degreeOf = degree.data();
  std::memset(childRowOf, 0xFF, slots * sizeof(int));
  std::memset(degreeOf, 0, slots * sizeof(int));
  int const* parent = cell;
  int const* child = cell + m;
  int tips = 0;
  unsigned hi = 0;
  for (int r = 0; r < m; ++r) {
    const int p = parent[r], c = child[r];
    const unsigned pu = static_cast<unsigned>(p), cu = static_cast<unsigned>(c);
    if (pu - 1u >= bound || cu - 1u >= bound) return false;
    if (p <= nTip || childRowOf[c] >= 0) return false;
    childRowOf[c] = r;
    ++degreeOf[p];
    tips += c <= nTip;
    hi = std::max(hi, std::max(pu, cu));
  }
  if (static_cast<int>(hi) < nTip && !how.labelled) return false;
  // Children are distinct, so nTip of them at or below nTip are the tips.
  if (tips != nTip) return false;
  const int root = parent[0];
  if (childRowOf[root] >= 0 || degreeOf[root] < 2) return false;
  // Open nodes from the root down, as isCladewise keeps them.
  std::vector<int>& open = scratch.stack;
  open.resize(static_cast<std::size_t>(m) + 1);
  int* opened = open.data();
  int depth = 1;  // open nodes: opened[0..depth)
  opened[0] = root;
  for (int r = 0; r < m; ++r) {
    const int p = parent[r], c = child[r];
    if (p != root && static_cast<unsigned>(childRowOf[p]) >= static_cast<unsigned>(r)) return false;
    if (c > nTip && degreeOf[c] < 2) return false;
    if (depth > 0) {
      while (depth > 0 && opened[depth - 1] != p) --depth;
      if (depth > 0 && c > nTip) opened[depth++] = c;
    }
  }
  const bool cladewise = depth > 0;
  tree.nTip = nTip;
  tree.nNode = static_cast<int>(hi);
  tree.preorder = true;
  tree.root = root;
  if (!(how.leaveRows && cladewise)) {
    tree.parent.assign(parent, parent + m);
    tree.child.assign(child, child + m);
    if (length) tree.length.assign(length, length + m);
  }
  scratch.plain = true;
  scratch.cladewise = cladewise;
  return true;
}

}  // namespace

EdgeList checkEdgeRows(int const* cell, int m, int nTip, EdgeCheck const& how,
                       double const* length, EdgeCheckScratch& scratch) {
  scratch.plain = scratch.cladewise = false;
  {
    EdgeList plain;
    if (readPlainTree(cell, m, nTip, how, length, scratch, plain)) return plain;
  }
  scratch.plain = scratch.cladewise = false;
  if (m == 0) {
    if (nTip > 5 || how.labelled)
      reject(how, "the edge matrix has no rows but nTip is " + std::to_string(nTip));
    EdgeList star = starTree(nTip);
    if (length) star.length.assign(nTip, 0.0);
    return star;
  }
  const int largest = largestNodeNumber(cell, m, how);
  if (nTip > largest && !how.labelled)
    reject(how, "nTip is " + std::to_string(nTip) + " but the largest node number is " +
                    std::to_string(largest));
  // Node arrays are sized by the largest number; bound it by the matrix
  // size so that a stray huge number cannot exhaust memory.
  if (static_cast<std::int64_t>(largest) > 2 * (static_cast<std::int64_t>(m) + 1))
    reject(how, "node number " + std::to_string(largest) +
                    " is too large for a matrix of " + std::to_string(m) + " rows");
  const int nNode = std::max(largest, nTip);

  std::vector<int>& childRow = scratch.childRow;
  std::vector<int>& degree = scratch.degree;
  std::vector<int>& lastChild = scratch.lastChild;
  childRow.assign(static_cast<std::size_t>(nNode) + 1, -1);
  degree.assign(static_cast<std::size_t>(nNode) + 1, 0);
  lastChild.resize(static_cast<std::size_t>(nNode) + 1);
  // An ape tree's tip count is checked before its tips can be blamed.
  const bool tipsFirst = how.labelled;
  for (int r = 0; r < m; ++r) {
    int parent = cell[r];
    int child = cell[r + m];
    if (parent <= nTip && !tipsFirst) rejectTipParent(cell, r, how);
    if (childRow[child] >= 0)
      reject(how, "node " + std::to_string(child) + " is the child of " +
                      rowText(childRow[child]) + " and " + rowText(r));
    childRow[child] = r;
    ++degree[parent];
    lastChild[parent] = child;
  }
  if (tipsFirst) {
    checkTipCount(cell, m, nTip, how, scratch);
    for (int r = 0; r < m; ++r)
      if (cell[r] <= nTip) rejectTipParent(cell, r, how);
  }
  const int root = findRoot(cell, m, how, childRow);
  for (int tip = 1; tip <= nTip; ++tip)
    if (childRow[tip] < 0)
      reject(how, "tip " + std::to_string(tip) + " is not the child of any row");
  for (int r = 0; r < m; ++r) {
    int child = cell[r + m];
    if (child > nTip && degree[child] == 0)
      reject(how, "node " + std::to_string(child) + " (" + rowText(r) +
                      ") has no children, but only nodes 1.." + std::to_string(nTip) +
                      " are tips");
  }
  const bool preorder = rowsInPreorder(cell, m, root, childRow);
  if (!preorder) checkReachedFromRoot(cell, m, nTip, largest, root, how, scratch);

  EdgeList tree;
  tree.nTip = nTip;
  tree.nNode = largest;
  tree.preorder = preorder;
  tree.root = root;
  const bool singles =
      std::find(degree.begin() + nTip + 1, degree.end(), 1) != degree.end();
  if (how.keepSingles || !singles) {
    tree.parent.assign(cell, cell + m);
    tree.child.assign(cell + m, cell + 2 * static_cast<std::size_t>(m));
    if (length) tree.length.assign(length, length + m);
    return tree;
  }
  // A root with a single inner child is that child; a one-tip tree keeps
  // a root above its tip.
  while (degree[tree.root] == 1 && lastChild[tree.root] > nTip)
    tree.root = lastChild[tree.root];
  collapseSingles(cell, m, length, scratch, tree);
  return tree;
}

void readEdgeCells(SEXP edge, EdgeCheck const& how, std::vector<int>& cells) {
  if (edge == R_NilValue) reject(how, "it has no edge matrix");
  if (!Rf_isMatrix(edge)) reject(how, "its edge element is not a matrix");
  if (TYPEOF(edge) != INTSXP && TYPEOF(edge) != REALSXP)
    reject(how, std::string("its edge matrix is not numeric but ") + Rf_type2char(TYPEOF(edge)));
  const int m = Rf_nrows(edge);
  if (Rf_ncols(edge) != 2)
    reject(how, "its edge matrix has " + std::to_string(Rf_ncols(edge)) +
                    " columns, expected 2 (parent, child)");
  if (m == 0) reject(how, "its edge matrix has no rows");
  const std::size_t size = 2 * static_cast<std::size_t>(m);
  if (TYPEOF(edge) == INTSXP) {
    cells.assign(INTEGER(edge), INTEGER(edge) + size);
    return;
  }
  cells.resize(size);
  double const* value = REAL(edge);
  for (std::size_t i = 0; i < size; ++i) {
    const double v = value[i];
    const std::string where = " in " + rowText(static_cast<int>(i % m));
    if (std::isnan(v)) reject(how, "missing node number" + where);
    const bool whole = v == std::floor(v);
    if (!whole || v < -1e9 || v > INT_MAX - 1) {
      char text[32];
      std::snprintf(text, sizeof text, "%.15g", v);
      reject(how, std::string("node number ") + text + where +
                      (whole ? " is out of range" : " is not a whole number"));
    }
    cells[i] = static_cast<int>(v);
  }
}

namespace {

// The checks of readEdgeMatrices on nTip, before any tree is read.
void checkTipLimit(int nTip, char const* routine) {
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

// Reads every matrix of the list, with the lengths of lengths[k] when given.
std::vector<EdgeList> readMatrices(Rcpp::List const& trees, Rcpp::List const* lengths,
                                   int nTip, char const* routine) {
  checkTipLimit(nTip, routine);
  std::vector<EdgeList> edges;
  edges.reserve(trees.size());
  EdgeCheckScratch scratch;
  EdgeCheck how;
  how.routine = routine;
  for (R_xlen_t i = 0; i < trees.size(); ++i) {
    Rcpp::IntegerMatrix edge = trees[i];
    how.treeNumber = static_cast<int>(i + 1);
    if (edge.nrow() > 0 && edge.ncol() < 2)
      reject(how, "the edge matrix has " + std::to_string(edge.ncol()) +
                      " column(s), expected 2 (parent, child)");
    double const* length = nullptr;
    Rcpp::NumericVector own;
    if (lengths) {
      own = (*lengths)[i];
      if (own.size() != edge.nrow())
        reject(how, std::to_string(own.size()) + " edge length(s) for " +
                        std::to_string(edge.nrow()) + " rows");
      for (double l : own)
        if (!std::isfinite(l)) reject(how, "an edge length is not finite");
      length = own.begin();
    }
    edges.push_back(checkEdgeRows(edge.begin(), edge.nrow(), nTip, how, length, scratch));
  }
  return edges;
}

}  // namespace

std::vector<EdgeList> readEdgeMatrices(Rcpp::List const& trees, int nTip,
                                       char const* routine) {
  return readMatrices(trees, nullptr, nTip, routine);
}

std::vector<EdgeList> readEdgeMatrices(Rcpp::List const& trees,
                                       Rcpp::List const& lengths, int nTip,
                                       char const* routine) {
  if (lengths.size() != trees.size())
    Rcpp::stop("%s: %d edge length vector(s) for %d tree(s)", routine,
               static_cast<int>(lengths.size()), static_cast<int>(trees.size()));
  return readMatrices(trees, &lengths, nTip, routine);
}

bool inPreorder(EdgeList const& tree) { return tree.preorder; }

}  // namespace rooted
