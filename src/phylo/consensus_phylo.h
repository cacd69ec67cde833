// The consensus methods on ape trees: the trees read once by the phylo
// reader, the method run on them, and the labelled result with its
// support built natively.
#ifndef PALVETRA_PHYLO_CONSENSUS_PHYLO_H
#define PALVETRA_PHYLO_CONSENSUS_PHYLO_H

#include <Rcpp.h>

#include <string>

// A cluster method ("greedy", "loose", "majority_plus",
// "frequency_difference", "adams", "rstar", "local") on a list of phylo:
// rooted is TRUE (each root as stored), FALSE (rooted next to the first
// tip, the result unrooted) or NA (TRUE when ape calls every tree rooted);
// minNodes is the local consensus's cost. Errors name `caller`.
Rcpp::List clusterConsensusPhyloCpp(SEXP trees, std::string method, SEXP rooted,
                                    std::string caller, bool minNodes);

// A split-selection method ("quartet" or "transfer") on a list of phylo,
// with the methods' flags; threads counts the transfer consensus's.
Rcpp::List splitConsensusPhyloCpp(SEXP trees, std::string method, std::string caller,
                                  bool startMajority, bool startGreedy,
                                  bool bestImprovement, bool normalize, int threads);

#endif
