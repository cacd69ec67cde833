// The one gate through which every edge matrix from R passes before a
// consensus method reads it.
#ifndef PALVETRA_TREE_EDGE_INPUT_H
#define PALVETRA_TREE_EDGE_INPUT_H

#include <Rcpp.h>

#include <vector>

namespace rooted {

// Stops with "<routine>: tree <k>: <problem>" unless the matrix describes a
// tree whose arrays the readers may index freely: at least two columns,
// positive node numbers of linear size, every node the child of at most one
// row, the root (parent of row 1) nobody's child, and every tip 1..nTip the
// child of some row and parent of none. A matrix without rows is accepted
// for nTip <= 5, the tips then being isolated nodes.
void checkEdgeMatrix(Rcpp::IntegerMatrix const& edge, int nTip,
                     char const* routine, int treeNumber);

// Converts every list element to an integer matrix ("Not a matrix." for one
// without dimensions) and checks it; also rejects nTip < 1.
std::vector<Rcpp::IntegerMatrix> readEdgeMatrices(Rcpp::List const& trees,
                                                  int nTip,
                                                  char const* routine);

}  // namespace rooted

#endif
