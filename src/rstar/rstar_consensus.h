// R* consensus: the rooted tree of every tip set C such that, for all tips
// x, y in C and z outside C, more input trees resolve {x, y, z} as xy|z than
// as either other rooted triplet.
#ifndef PALVETRA_RSTAR_RSTAR_CONSENSUS_H
#define PALVETRA_RSTAR_RSTAR_CONSENSUS_H

#include <Rcpp.h>

#include <string>
#include <vector>

#include "tree/edge_input.h"

namespace rstar {

// The same on checked trees on the tips 1..nTip (nTip >= 3).
std::string rStarConsensus(std::vector<rooted::EdgeList> const& trees, int nTip);

}  // namespace rstar

// Newick text of the R* consensus of the edge matrices in `trees`, children
// of every node in order of their smallest tip.
std::string rStarConsensus(Rcpp::List trees, int nTip);

#endif
