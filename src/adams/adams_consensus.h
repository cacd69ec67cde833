// Adams consensus of rooted trees on the same tips.
#ifndef PALVETRA_ADAMS_ADAMS_CONSENSUS_H
#define PALVETRA_ADAMS_ADAMS_CONSENSUS_H

#include <Rcpp.h>

#include <string>
#include <vector>

#include "tree/edge_input.h"

namespace adams {

// The Adams consensus of checked trees on the tips 1..nTip, as Newick text.
std::string adamsConsensus(std::vector<rooted::EdgeList> const& trees, int nTip);

}  // namespace adams

// The Adams consensus of a list of edge matrices on the tips 1..nTip, as
// Newick text; the star tree for an empty list.
std::string adamsConsensusCpp(Rcpp::List trees, int nTip);

#endif
