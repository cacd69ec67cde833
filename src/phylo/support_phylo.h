// The support of a reference tree's edges from bootstrap trees, on ape
// trees: both read through the phylo reader, tips matched by label, and
// the reference returned as it came with the support as its node labels.
#ifndef PALVETRA_PHYLO_SUPPORT_PHYLO_H
#define PALVETRA_PHYLO_SUPPORT_PHYLO_H

#include <Rcpp.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/transfer_support.h"
#include "tree/edge_input.h"

// `tree` (a phylo) with node.label[k] the support of the edge above its
// node nTip + k from `trees` (a list of phylo): measure "transfer" gives
// the transfer bootstrap expectation, "split" the proportion of trees
// holding the edge's split. NA at the root, at the nodes of a
// single-child chain at the root, and for the transfer support where the
// light side is below 2. threads counts the transfer support's (0: the
// OpenMP default); progress is NULL or an R function(done, total,
// seconds). Errors name `caller`.
SEXP supportPhyloCpp(SEXP tree, SEXP trees, std::string measure, std::string caller,
                     int threads, Rcpp::RObject progress);

namespace phylo {

// The same support from trees handed over in batches, whoever read them:
// `feed` calls its argument with each batch (tips 1..labels' size, in the
// order of `labels`), and the counts of the batches add up.
using SupportBatch = std::function<void(std::vector<rooted::EdgeList> const&)>;
using SupportFeed = std::function<void(SupportBatch const&)>;
SEXP supportOfBatches(SEXP tree, Rcpp::CharacterVector const& labels,
                      std::string const& measure, char const* caller, int threads,
                      support::ProgressReport const& report, SupportFeed const& feed);

// The same in two steps, so that sums taken apart (on a future plan's
// workers) add up: per node number of the collapsed reference, the transfer
// index sums and light sides, or the split counts per inner node, over
// `trees` trees.
struct SupportSums {
  std::vector<std::int64_t> indexSum;
  std::vector<int> lightSide;
  std::vector<std::int64_t> count;
  std::int64_t trees = 0;
};
SupportSums supportSumsOfBatches(SEXP tree, Rcpp::CharacterVector const& labels,
                                 std::string const& measure, char const* caller, int threads,
                                 support::ProgressReport const& report, SupportFeed const& feed);
void addSupportSums(SupportSums& into, SupportSums const& from);
SEXP supportOfSums(SEXP tree, Rcpp::CharacterVector const& labels, std::string const& measure,
                   char const* caller, SupportSums const& sums);

}  // namespace phylo

#endif
