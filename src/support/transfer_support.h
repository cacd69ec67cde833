// Transfer bootstrap expectation: the support of a reference tree's edges
// from a set of bootstrap trees on the same tips.
#ifndef PALVETRA_SUPPORT_TRANSFER_SUPPORT_H
#define PALVETRA_SUPPORT_TRANSFER_SUPPORT_H

#include <Rcpp.h>

#include "tree/edge_input.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace support {

// Per node number of the reference (0..nNode): the sum over the trees of
// its split's transfer index, and the split's light side (0 for the root
// and for numbers the tree does not use). Integer sums, so the thread
// count cannot change them.
struct TransferTotals {
  std::vector<std::int64_t> indexSum;
  std::vector<int> lightSide;
  int trees = 0;
};

// Called on R's thread now and then with trees done, trees in all and the
// seconds since the start.
using ProgressReport = std::function<void(double, double, double)>;

// The trees (nTip >= 4 tips, the reference's) are shared out among
// nThreads OpenMP threads (0: the OpenMP default); R's thread polls for
// Ctrl-C and reports progress between its trees.
TransferTotals transferIndexTotals(rooted::EdgeList const& reference,
                                   std::vector<rooted::EdgeList> const& trees,
                                   int nThreads, ProgressReport const& report,
                                   char const* routine);

}  // namespace support

#endif
