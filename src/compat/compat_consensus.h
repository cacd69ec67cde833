// Consensus methods that build the result from compatible clusters of the
// input trees. Each takes a list of edge matrices and the tip count and
// returns Newick text.
#ifndef PALVETRA_COMPAT_COMPAT_CONSENSUS_H
#define PALVETRA_COMPAT_COMPAT_CONSENSUS_H

#include <Rcpp.h>

#include <string>
#include <vector>

#include "tree/cluster_support.h"
#include "tree/edge_input.h"

namespace compat {

// The greedy consensus with the number of trees holding each of its
// clusters, counted when the trees were read.
struct CountedConsensus {
  std::string newick;
  bool counted = false;  // clusters holds every cluster of the tree
  std::vector<rooted::CountedCluster> clusters;
};
CountedConsensus greedyCountedConsensus(std::vector<rooted::EdgeList> const& trees,
                                        int nTip);

// The methods on checked trees, tips 1..nTip.
std::string greedyConsensus(std::vector<rooted::EdgeList> const& trees, int nTip);
std::string looseConsensus(std::vector<rooted::EdgeList> const& trees, int nTip);
std::string majorityPlusConsensus(std::vector<rooted::EdgeList> const& trees, int nTip);

}  // namespace compat

std::string greedyConsensusCpp(Rcpp::List trees, int nTip);
std::string looseConsensusCpp(Rcpp::List trees, int nTip);
std::string majorityPlusConsensusCpp(Rcpp::List trees, int nTip);

#endif
