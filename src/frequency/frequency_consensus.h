// The frequency difference consensus of a list of rooted trees.
#ifndef PALVETRA_FREQUENCY_FREQUENCY_CONSENSUS_H
#define PALVETRA_FREQUENCY_FREQUENCY_CONSENSUS_H

#include <Rcpp.h>

#include <string>
#include <vector>

#include "tree/edge_input.h"

namespace frequency {

// The same on checked trees on the tips 1..nTip.
std::string frequencyDifferenceConsensus(std::vector<rooted::EdgeList> const& trees,
                                         int nTip);

}  // namespace frequency

// Newick text of the tree of exactly the input clusters C with freq(C) >
// freq(D) for every input cluster D incompatible with C.
std::string frequencyConsensusCpp(Rcpp::List trees, int nTip);

#endif
