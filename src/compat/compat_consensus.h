// Consensus methods that build the result from compatible clusters of the
// input trees. Each takes a list of edge matrices and the tip count and
// returns Newick text.
#ifndef PALVETRA_COMPAT_COMPAT_CONSENSUS_H
#define PALVETRA_COMPAT_COMPAT_CONSENSUS_H

#include <Rcpp.h>

#include <string>
#include <vector>

#include "tree/edge_input.h"

namespace greedy {
struct ClusterSet;
}

namespace compat {

// The methods on checked trees, tips 1..nTip.
std::string greedyConsensus(std::vector<rooted::EdgeList> const& trees, int nTip);
std::string looseConsensus(std::vector<rooted::EdgeList> const& trees, int nTip);
std::string majorityPlusConsensus(std::vector<rooted::EdgeList> const& trees, int nTip);

// The greedy consensus of trees already counted: `clusters` collected from
// nTrees trees on nTip tips (greedy::collectClusters or a ClusterCollector).
std::string greedyConsensus(greedy::ClusterSet const& clusters, int nTrees, int nTip);

}  // namespace compat

std::string greedyConsensusCpp(Rcpp::List trees, int nTip);
std::string looseConsensusCpp(Rcpp::List trees, int nTip);
std::string majorityPlusConsensusCpp(Rcpp::List trees, int nTip);

#endif
