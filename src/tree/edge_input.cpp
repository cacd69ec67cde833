#include "tree/edge_input.h"

#include <algorithm>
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

}  // namespace

void checkEdgeMatrix(Rcpp::IntegerMatrix const& edge, int nTip,
                     char const* routine, int treeNumber) {
  const int m = edge.nrow();
  if (m == 0) {
    // The reader then labels the first nTip of its five spare node slots.
    if (nTip > 5)
      reject(routine, treeNumber,
             "the edge matrix has no rows but nTip is " +
                 std::to_string(nTip));
    return;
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
  // Node slots are allocated up to the largest number; bound it by the
  // matrix size so that a stray huge number cannot exhaust memory.
  if (static_cast<std::int64_t>(largest) > 2 * (static_cast<std::int64_t>(m) + 1))
    reject(routine, treeNumber,
           "node number " + std::to_string(largest) +
               " is too large for a matrix of " + std::to_string(m) + " rows");

  std::vector<int> childRow(static_cast<std::size_t>(largest) + 1, -1);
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
  }
  int root = cell[0];
  if (childRow[root] >= 0)
    reject(routine, treeNumber,
           "the root " + std::to_string(root) +
               " (parent in row 1) is also the child in " +
               rowText(childRow[root]));
  for (int tip = 1; tip <= nTip; ++tip)
    if (childRow[tip] < 0)
      reject(routine, treeNumber,
             "tip " + std::to_string(tip) + " is not the child of any row");
}

std::vector<Rcpp::IntegerMatrix> readEdgeMatrices(Rcpp::List const& trees,
                                                  int nTip,
                                                  char const* routine) {
  if (nTip < 1) Rcpp::stop("%s: nTip must be at least 1, not %d", routine, nTip);
  std::vector<Rcpp::IntegerMatrix> edges;
  edges.reserve(trees.size());
  for (R_xlen_t i = 0; i < trees.size(); ++i) {
    Rcpp::IntegerMatrix edge = trees[i];
    checkEdgeMatrix(edge, nTip, routine, static_cast<int>(i + 1));
    edges.push_back(edge);
  }
  return edges;
}

}  // namespace rooted
