// Trees as the split-selection methods read them.
#ifndef PALVETRA_PHYLO_SPLIT_MATRICES_H
#define PALVETRA_PHYLO_SPLIT_MATRICES_H

#include <Rcpp.h>

#include <vector>

#include "tree/edge_input.h"

namespace phylo {

// One raw matrix per tree (rows cladewise), one row per inner node other
// than the root in increasing node number, marking the tips below it,
// eight tips to a byte, least significant bit first:
//
//   byte:    0                 1
//   bit:     0 1 2 ... 7       0 1 ...
//   tip:     1 2 3 ... 8       9 10 ...
//
// Trivial splits are left out, and so is the second child of a two-child
// root whose children are both inner nodes (the same split again).
Rcpp::List splitMatrices(std::vector<rooted::EdgeList> const& trees);

}  // namespace phylo

#endif
