// The local consensus: an exact, exponential-time consensus over the rooted
// triplets every input tree displays, for at most 20 tips.
#ifndef PALVETRA_LOCAL_LOCAL_CONSENSUS_H
#define PALVETRA_LOCAL_LOCAL_CONSENSUS_H

#include <Rcpp.h>

#include <string>
#include <vector>

#include "tree/edge_input.h"

namespace local {

// The same on checked trees on the tips 1..nTip, rows in preorder.
std::string localConsensus(std::vector<rooted::EdgeList> const& edges, int nTip,
                           bool minNodes);

}  // namespace local

// Tip numbers in parentheses, without ";"; empty when the unanimous triplets
// cannot all be displayed. minNodes chooses the cost: internal nodes (true)
// or resolved triplets (false).
std::string localConsensus(Rcpp::List trees, int nTip, bool minNodes);

#endif
