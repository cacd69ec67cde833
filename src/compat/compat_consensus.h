// Consensus methods that build the result from compatible clusters of the
// input trees. Each takes a list of edge matrices and the tip count and
// returns Newick text.
#ifndef PALVETRA_COMPAT_COMPAT_CONSENSUS_H
#define PALVETRA_COMPAT_COMPAT_CONSENSUS_H

#include <Rcpp.h>

#include <string>

std::string greedyConsensusCpp(Rcpp::List trees, int nTip);
std::string looseConsensusCpp(Rcpp::List trees, int nTip);
std::string majorityPlusConsensusCpp(Rcpp::List trees, int nTip);

#endif
