#include "phylo/consensus_phylo.h"

#include "adams/adams_consensus.h"
#include "clades/clade_annotation.h"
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

// The read options of a method's trees: their lengths too when the result
// takes lengths from them.
phylo::ReadOptions readOptions(std::string const& lengths) {
  phylo::ReadOptions options;
  options.lengthsIfAll = lengths != "none";
  return options;
}

// The result's edge lengths ("mean" or "median" of each row's cluster over
// the trees holding it) when asked for and every tree has lengths; empty
// otherwise.
std::vector<double> resultLengths(rooted::EdgeList const& result, Trees const& trees,
                                  bool haveLengths, bool asRooted, std::string const& lengths,
                                  char const* who) {
  if (lengths == "none" || !haveLengths) return {};
  std::vector<int> run(trees.size(), 0);
  return entry::asCaller(who, [&] {
    clades::CladeAnnotation a = clades::annotateClades(result, trees, run, 1, asRooted);
    return clades::rowLengths(a, result, asRooted, lengths == "median");
  });
}

}  // namespace

std::vector<double> phylo::proportions(std::vector<int> const& counts, std::size_t trees) {
  std::vector<double> out(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i)
    out[i] = static_cast<double>(counts[i]) / static_cast<double>(trees);
  return out;
}

void phylo::checkClusterTips(std::string const& method, int n, char const* who) {
  if (n < 2) Rcpp::stop("%s: the trees need at least two tips", who);
  if (method == "local" && n > 20)
    Rcpp::stop("%s: the local consensus takes at most 20 tips, not %d", who, n);
}

Rcpp::List clusterConsensusPhyloCpp(SEXP trees, std::string method, SEXP rooted,
                                    std::string caller, bool minNodes, std::string lengths) {
  char const* who = caller.c_str();
  clusterMethod(method);
  phylo::TreeSet set = phylo::readPhyloTrees(trees, who, readOptions(lengths));
  phylo::checkClusterTips(method, set.nTip(), who);
  const bool asRooted = phylo::useRoots(rooted, set, who);
  return phylo::clusterConsensusOf(set.trees, set.labels, set.lengths, method, asRooted, who,
                                   minNodes, lengths);
}

Rcpp::List phylo::clusterConsensusOf(std::vector<rooted::EdgeList>& trees,
                                     Rcpp::CharacterVector const& labels, bool haveLengths,
                                     std::string const& method, bool asRooted,
                                     char const* who, bool minNodes,
                                     std::string const& lengths) {
  ClusterMethod const& run = clusterMethod(method);
  const int n = static_cast<int>(labels.size());
  checkClusterTips(method, n, who);
  // Rooted next to tip 1, the trees' clusters are their splits.
  if (!asRooted && n > 2)
    for (rooted::EdgeList& tree : trees) tree = rooted::rootAtFirstTip(tree);
  const Counted tree = entry::asCaller(who, [&] { return run.run(trees, n, minNodes); });
  if (tree.newick.empty()) Rcpp::stop("%s: no tree displays what the input trees agree on", who);
  rooted::EdgeList result = phylo::treeFromNewick(tree.newick, n);
  // A two-child root next to tip 1 (tip 1 beside all the other tips, a
  // split no tree can lack) goes, so that the result is unrooted.
  if (!asRooted && n > 2) phylo::unrootTwoChildRoot(result);
  const int nTrees = static_cast<int>(trees.size());
  const std::vector<int> support =
      tree.counted ? rooted::clusterSupport(tree.clusters, nTrees, result, !asRooted)
                   : rooted::clusterSupport(trees, result, !asRooted);
  const std::vector<double> length =
      resultLengths(result, trees, haveLengths, asRooted, lengths, who);
  return phylo::phyloObject(result, labels, proportions(support, trees.size()),
                            phylo::ElementOrder::countFirst,
                            length.empty() ? nullptr : &length);
}

Rcpp::List splitConsensusPhyloCpp(SEXP trees, std::string method, std::string caller,
                                  bool startMajority, bool startGreedy,
                                  bool bestImprovement, bool normalize, int threads,
                                  std::string lengths) {
  char const* who = caller.c_str();
  if (method != "quartet" && method != "transfer")
    Rcpp::stop("Internal error: no split consensus method \"%s\"", method);
  phylo::TreeSet set = phylo::readPhyloTrees(trees, who, readOptions(lengths));
  return phylo::splitConsensusOf(set.trees, set.labels, set.lengths, method, who,
                                 startMajority, startGreedy, bestImprovement, normalize,
                                 threads, lengths);
}

Rcpp::List phylo::splitConsensusOf(std::vector<rooted::EdgeList> const& trees,
                                   Rcpp::CharacterVector const& labels, bool haveLengths,
                                   std::string const& method, char const* who,
                                   bool startMajority, bool startGreedy, bool bestImprovement,
                                   bool normalize, int threads, std::string const& lengths) {
  const bool quartet = method == "quartet";
  if (!quartet && method != "transfer")
    Rcpp::stop("Internal error: no split consensus method \"%s\"", method);
  const int n = static_cast<int>(labels.size());
  if (n < 2) Rcpp::stop("%s: the trees need at least two tips", who);
  if (quartet && (n < 4 || n > 100))
    Rcpp::stop("%s: the quartet consensus takes 4 to 100 tips, not %d", who, n);
  Rcpp::List splits = phylo::splitMatrices(trees);
  Rcpp::List selection = entry::asCaller(who, [&] {
    auto flag = [](bool b) { return Rcpp::wrap(b); };
    return quartet ? cpp_quartet_consensus(splits, n, flag(startMajority), flag(startGreedy),
                                           flag(bestImprovement))
                   : cpp_transfer_consensus(splits, n, flag(normalize), flag(bestImprovement),
                                            flag(startMajority), threads);
  });
  rooted::EdgeList result = phylo::treeFromSplits(chosenSplits(selection), n);
  const std::vector<int> support = rooted::clusterSupport(trees, result, true);
  const std::vector<double> length =
      resultLengths(result, trees, haveLengths, false, lengths, who);
  Rcpp::List tree = phylo::phyloObject(result, labels, proportions(support, trees.size()),
                                       phylo::ElementOrder::labelsFirst,
                                       length.empty() ? nullptr : &length);
  // ape's reorder leaves a star without its order, as the R functions
  // always returned it
  if (result.nNode == n + 1) tree.attr("order") = R_NilValue;
  return tree;
}
