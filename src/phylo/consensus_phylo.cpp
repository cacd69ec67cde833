#include "phylo/consensus_phylo.h"

#include "adams/adams_consensus.h"
#include "compat/compat_consensus.h"
#include "entry/caller_errors.h"
#include "frequency/frequency_consensus.h"
#include "local/local_consensus.h"
#include "phylo/phylo_reader.h"
#include "phylo/phylo_writer.h"
#include "phylo/split_matrices.h"
#include "quartet/quartet_consensus.h"
#include "rstar/rstar_consensus.h"
#include "transfer/transfer_consensus.h"
#include "tree/cluster_support.h"
#include "tree/edge_order.h"
#include "tree/rooted_tree.h"

#include <cstring>
#include <vector>

namespace {

using Trees = std::vector<rooted::EdgeList>;

// A method's tree, with the counts of its clusters when the method took
// them while reading the trees (otherwise they are counted afterwards).
using Counted = compat::CountedConsensus;

struct ClusterMethod {
  char const* name;
  Counted (*run)(Trees const& trees, int nTip, bool minNodes);
};

Counted uncounted(std::string newick) { return {std::move(newick), false, {}}; }

const ClusterMethod kClusterMethods[] = {
    {"greedy",
     [](Trees const& t, int n, bool) { return compat::greedyCountedConsensus(t, n); }},
    {"loose",
     [](Trees const& t, int n, bool) { return uncounted(compat::looseConsensus(t, n)); }},
    {"majority_plus",
     [](Trees const& t, int n, bool) { return uncounted(compat::majorityPlusConsensus(t, n)); }},
    {"frequency_difference",
     [](Trees const& t, int n, bool) {
       return uncounted(frequency::frequencyDifferenceConsensus(t, n));
     }},
    {"adams",
     [](Trees const& t, int n, bool) { return uncounted(adams::adamsConsensus(t, n)); }},
    {"rstar",
     [](Trees const& t, int n, bool) {
       return uncounted(n < 3 ? rooted::starNewick(n) : rstar::rStarConsensus(t, n));
     }},
    {"local",
     [](Trees const& t, int n, bool m) { return uncounted(local::localConsensus(t, n, m)); }},
};

ClusterMethod const& clusterMethod(std::string const& name) {
  for (ClusterMethod const& m : kClusterMethods)
    if (name == m.name) return m;
  Rcpp::stop("Internal error: no cluster consensus method \"%s\"", name);
}

// TRUE, FALSE, or NA for "as ape calls every tree"; an explicit TRUE on
// trees ape calls unrooted is kept, with a warning.
bool useRoots(SEXP rooted, phylo::TreeSet const& set, char const* caller) {
  const int flag = Rf_asLogical(rooted);
  std::size_t first = 0;
  while (first < set.declaredRooted.size() && set.declaredRooted[first]) ++first;
  const bool all = first == set.declaredRooted.size();
  if (flag == NA_LOGICAL) return all;
  if (flag && !all)
    entry::warnSafely(std::string(caller) + ": rooted = TRUE, but tree " +
                      std::to_string(first + 1) +
                      " is unrooted (its root has three or more children and no "
                      "root edge); its root is taken as it is stored");
  return flag != 0;
}

std::vector<double> proportions(std::vector<int> const& counts, std::size_t trees) {
  std::vector<double> out(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i)
    out[i] = static_cast<double>(counts[i]) / static_cast<double>(trees);
  return out;
}

// The rows of the chosen splits.
Rcpp::RawMatrix chosenSplits(Rcpp::List const& selection) {
  Rcpp::LogicalVector included = selection["included"];
  Rcpp::RawMatrix pooled = selection["raw_splits"];
  int k = 0;
  for (int flag : included) k += flag == TRUE;
  Rcpp::RawMatrix chosen(k, pooled.ncol());
  for (int i = 0, row = 0; i < pooled.nrow(); ++i) {
    if (included[i] != TRUE) continue;
    for (int b = 0; b < pooled.ncol(); ++b) chosen(row, b) = pooled(i, b);
    ++row;
  }
  return chosen;
}

}  // namespace

Rcpp::List clusterConsensusPhyloCpp(SEXP trees, std::string method, SEXP rooted,
                                    std::string caller, bool minNodes) {
  char const* who = caller.c_str();
  ClusterMethod const& run = clusterMethod(method);
  phylo::TreeSet set = phylo::readPhyloTrees(trees, who, phylo::ReadOptions{});
  const int n = set.nTip();
  if (n < 2) Rcpp::stop("%s: the trees need at least two tips", who);
  if (method == "local" && n > 20)
    Rcpp::stop("%s: the local consensus takes at most 20 tips, not %d", who, n);
  const bool asRooted = useRoots(rooted, set, who);
  // Rooted next to tip 1, the trees' clusters are their splits.
  if (!asRooted && n > 2)
    for (rooted::EdgeList& tree : set.trees) tree = rooted::rootAtFirstTip(tree);
  const Counted tree = entry::asCaller(who, [&] { return run.run(set.trees, n, minNodes); });
  if (tree.newick.empty()) Rcpp::stop("%s: no tree displays what the input trees agree on", who);
  rooted::EdgeList result = phylo::treeFromNewick(tree.newick, n);
  // A two-child root next to tip 1 (tip 1 beside all the other tips, a
  // split no tree can lack) goes, so that the result is unrooted.
  if (!asRooted && n > 2) phylo::unrootTwoChildRoot(result);
  const int nTrees = static_cast<int>(set.trees.size());
  const std::vector<int> support =
      tree.counted ? rooted::clusterSupport(tree.clusters, nTrees, result, !asRooted)
                   : rooted::clusterSupport(set.trees, result, !asRooted);
  return phylo::phyloObject(result, set.labels, proportions(support, set.trees.size()),
                            phylo::ElementOrder::countFirst);
}

Rcpp::List splitConsensusPhyloCpp(SEXP trees, std::string method, std::string caller,
                                  bool startMajority, bool startGreedy,
                                  bool bestImprovement, bool normalize, int threads) {
  char const* who = caller.c_str();
  const bool quartet = method == "quartet";
  if (!quartet && method != "transfer")
    Rcpp::stop("Internal error: no split consensus method \"%s\"", method);
  phylo::TreeSet set = phylo::readPhyloTrees(trees, who, phylo::ReadOptions{});
  const int n = set.nTip();
  if (n < 2) Rcpp::stop("%s: the trees need at least two tips", who);
  if (quartet && (n < 4 || n > 100))
    Rcpp::stop("%s: the quartet consensus takes 4 to 100 tips, not %d", who, n);
  Rcpp::List splits = phylo::splitMatrices(set.trees);
  Rcpp::List selection = entry::asCaller(who, [&] {
    auto flag = [](bool b) { return Rcpp::wrap(b); };
    return quartet ? cpp_quartet_consensus(splits, n, flag(startMajority), flag(startGreedy),
                                           flag(bestImprovement))
                   : cpp_transfer_consensus(splits, n, flag(normalize), flag(bestImprovement),
                                            flag(startMajority), threads);
  });
  rooted::EdgeList result = phylo::treeFromSplits(chosenSplits(selection), n);
  const std::vector<int> support = rooted::clusterSupport(set.trees, result, true);
  Rcpp::List tree = phylo::phyloObject(result, set.labels,
                                       proportions(support, set.trees.size()),
                                       phylo::ElementOrder::labelsFirst);
  // ape's reorder leaves a star without its order, as the R functions
  // always returned it
  if (result.nNode == n + 1) tree.attr("order") = R_NilValue;
  return tree;
}
