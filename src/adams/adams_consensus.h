// Adams consensus of rooted trees on the same tips.
#ifndef PALVETRA_ADAMS_ADAMS_CONSENSUS_H
#define PALVETRA_ADAMS_ADAMS_CONSENSUS_H

#include <Rcpp.h>

#include <string>

// The Adams consensus of a list of edge matrices on the tips 1..nTip, as
// Newick text; the star tree for an empty list.
std::string adamsConsensusCpp(Rcpp::List trees, int nTip);

#endif
