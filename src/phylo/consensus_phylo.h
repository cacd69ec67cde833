// The consensus methods on ape trees: the trees read once by the phylo
// reader, the method run on them, and the labelled result with its
// support built natively.
#ifndef PALVETRA_PHYLO_CONSENSUS_PHYLO_H
#define PALVETRA_PHYLO_CONSENSUS_PHYLO_H

#include <Rcpp.h>

#include <string>
#include <vector>

#include "tree/edge_input.h"

// A cluster method ("greedy", "loose", "majority_plus",
// "frequency_difference", "adams", "rstar", "local") on a list of phylo:
// rooted is TRUE (each root as stored), FALSE (rooted next to the first
// tip, the result unrooted) or NA (TRUE when ape calls every tree rooted);
// minNodes is the local consensus's cost; lengths "mean" or "median" sets
// each edge's length from the trees' lengths of its cluster (split), when
// every tree has them ("none": no lengths). Errors name `caller`.
Rcpp::List clusterConsensusPhyloCpp(SEXP trees, std::string method, SEXP rooted,
                                    std::string caller, bool minNodes, std::string lengths);

// A split-selection method ("quartet" or "transfer") on a list of phylo,
// with the methods' flags; threads counts the transfer consensus's;
// lengths as above, from the splits.
Rcpp::List splitConsensusPhyloCpp(SEXP trees, std::string method, std::string caller,
                                  bool startMajority, bool startGreedy,
                                  bool bestImprovement, bool normalize, int threads,
                                  std::string lengths);

namespace phylo {

// The same methods on trees already read and checked (tips 1..labels'
// size), whoever read them: `asRooted` as decided for the trees (when
// FALSE the trees are rooted next to tip 1 here), `haveLengths` when every
// tree carries its rows' lengths, errors naming `caller`.
Rcpp::List clusterConsensusOf(std::vector<rooted::EdgeList>& trees,
                              Rcpp::CharacterVector const& labels, bool haveLengths,
                              std::string const& method, bool asRooted, char const* caller,
                              bool minNodes, std::string const& lengths);
Rcpp::List splitConsensusOf(std::vector<rooted::EdgeList> const& trees,
                            Rcpp::CharacterVector const& labels, bool haveLengths,
                            std::string const& method, char const* caller,
                            bool startMajority, bool startGreedy, bool bestImprovement,
                            bool normalize, int threads, std::string const& lengths);

// Stops unless the cluster method takes trees of n tips.
void checkClusterTips(std::string const& method, int n, char const* caller);

// The support proportions of counts over `trees` trees.
std::vector<double> proportions(std::vector<int> const& counts, std::size_t trees);

}  // namespace phylo

#endif
