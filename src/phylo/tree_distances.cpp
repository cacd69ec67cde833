#include "phylo/tree_distances.h"

#include "phylo/phylo_reader.h"
#include "tree/split_distance.h"

#include <algorithm>

Rcpp::NumericVector rfDistancesPhyloCpp(SEXP trees, SEXP rooted, std::string caller) {
  phylo::TreeSet set = phylo::readPhyloTrees(trees, caller.c_str(), phylo::ReadOptions{});
  if (set.nTip() < 2) Rcpp::stop("%s: the trees need at least two tips", caller);
  const int flag = Rf_asLogical(rooted);
  const bool clusters =
      flag == NA_LOGICAL
          ? std::all_of(set.declaredRooted.begin(), set.declaredRooted.end(), [](char r) { return r != 0; })
          : flag != 0;
  return Rcpp::wrap(rooted::robinsonFouldsDistances(set.trees, !clusters));
}
