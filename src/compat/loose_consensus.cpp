// Loose (semi-strict) consensus: the clusters that occur in some input tree
// and are compatible with every input tree. A first pass gathers the
// candidates into one tree; a second pass clears the flag of each candidate
// that some tree contradicts, and the flagged ones are kept.
#include "compat/cluster_merge.h"
#include "compat/compat_consensus.h"
#include "tree/edge_input.h"
#include "tree/rooted_tree.h"

#include <utility>
#include <vector>

namespace {

// Compares `cons` with `tree`. With `merge`, returns `tree` plus every
// cluster of `cons` compatible with it; otherwise returns `cons` unchanged in
// shape, with the row flags of the clusters `tree` contradicts cleared.
rooted::Tree looseMerge(rooted::Tree cons, rooted::Tree tree, bool merge,
                        compat::ClusterComparison& cmp) {
  compat::alignChildren(cons, tree, cmp,
                        merge ? compat::ReferenceUse::kept
                              : compat::ReferenceUse::comparedOnly);
  compat::classifyClusters(cons, tree, cmp);
  if (merge) {
    if (cmp.compatibleCount == 0) return tree;
    compat::MergedTree merged = compat::mergeClusters(std::move(tree), cmp);
    if (merged.built != merged.allocated)
      Rcpp::stop("looseMerge: built %d nodes but allocated %d", merged.built,
                 merged.allocated);
    return std::move(merged.tree);
  }
  for (int row = 1; row <= cons.nTip; ++row) {
    int v = cons.clusterNode[row];
    if (v >= 0 && cmp.nodeClass[v] == compat::kIncompatible) cons.rowFlag[row] = 0;
  }
  return cons;
}

}  // namespace

std::string looseConsensusCpp(Rcpp::List trees, int nTip) {
  auto edges = rooted::readEdgeMatrices(trees, nTip, "looseConsensusCpp");
  if (edges.empty()) return compat::starTree(nTip).newick();

  compat::ClusterComparison cmp;
  rooted::Tree cons = compat::readTree(edges, 0, nTip);
  for (std::size_t j = 1; j < edges.size(); ++j)
    cons = looseMerge(std::move(cons), compat::readTree(edges, j, nTip), true, cmp);

  // The shape of cons is fixed from here on, and with it the rows of its
  // cluster table.
  cons.precompute();
  for (int row = 1; row <= nTip; ++row) cons.rowFlag[row] = cons.clusterNode[row] >= 0;
  for (std::size_t j = 0; j < edges.size(); ++j)
    cons = looseMerge(std::move(cons), compat::readTree(edges, j, nTip), false, cmp);

  std::vector<unsigned char> retain(static_cast<std::size_t>(cons.nNode) + 5, 0);
  for (int t = 1; t <= nTip; ++t) retain[cons.leafNode[t]] = 1;
  for (int row = 1; row <= nTip; ++row)
    if (cons.rowFlag[row] && cons.clusterNode[row] >= 0)
      retain[cons.clusterNode[row]] = 1;
  rooted::Tree result = compat::contractTree(cons, retain);
  result.precompute();
  return result.newick();
}
