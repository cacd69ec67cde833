#include "compat/clade_support.h"
#include "tree/cluster_support.h"
#include "tree/edge_input.h"

#include <vector>

Rcpp::IntegerVector cladeSupportCpp(Rcpp::List trees, int nTip,
                                    Rcpp::IntegerMatrix consensus,
                                    bool splits) {
  char const* routine = "cladeSupportCpp";
  std::vector<rooted::EdgeList> cons =
      rooted::readEdgeMatrices(Rcpp::List::create(consensus), nTip, routine);
  std::vector<rooted::EdgeList> input = rooted::readEdgeMatrices(trees, nTip, routine);
  return Rcpp::wrap(rooted::clusterSupport(input, cons.front(), splits));
}
