// Loose (semi-strict) consensus: the clusters that occur in some input tree
// and are compatible with every input tree. A first pass gathers the
// candidates into one tree; a second pass clears the flag of each candidate
// that some tree contradicts, and the flagged ones are kept.
#include "compat/cluster_merge.h"
#include "compat/compat_consensus.h"
#include "entry/interrupt_poll.h"
#include "tree/edge_input.h"
#include "tree/rooted_tree.h"

#include <utility>
#include <vector>

namespace {

// Makes cons `tree` plus every cluster of the old cons compatible with it;
// `tree` is left with the old cons's storage.
void looseMerge(rooted::Tree& cons, rooted::Tree& tree,
                compat::ClusterComparison& cmp) {
  compat::compareClusters(cons, tree, cmp, compat::ReferenceUse::kept);
  std::swap(cons, tree);
  if (cmp.compatibleCount == 0) return;
  compat::MergeCount count = compat::mergeClusters(cons, cmp);
  if (count.built != count.allocated)
    Rcpp::stop("looseMerge: built %d nodes but allocated %d", count.built,
               count.allocated);
}

// Clears the row flags of the clusters of cons that `tree` contradicts;
// cons keeps its shape.
void dropContradicted(rooted::Tree& cons, rooted::Tree& tree,
                      compat::ClusterComparison& cmp, compat::TreeRanks ranks) {
  compat::compareClusters(cons, tree, cmp, compat::ReferenceUse::comparedOnly,
                          ranks);
  for (int row = 1; row <= cons.nTip; ++row) {
    int v = cons.clusterNode[row];
    if (v >= 0 && cmp.nodeClass[v] == compat::kIncompatible) cons.rowFlag[row] = 0;
  }
}

}  // namespace

std::string compat::looseConsensus(std::vector<rooted::EdgeList> const& edges, int nTip) {
  if (edges.empty()) return rooted::starNewick(nTip);

  compat::ClusterComparison cmp;
  rooted::Tree cons(nTip, 0);
  rooted::Tree tree(nTip, 0);
  // A comparison costs a few steps per node of the two trees.
  entry::InterruptPoll poll;
  rooted::buildTreeFromEdge(edges[0], cons);
  for (std::size_t j = 1; j < edges.size(); ++j) {
    poll.add(8 * static_cast<std::int64_t>(cons.nNode + edges[j].nNode));
    rooted::buildTreeFromEdge(edges[j], tree);
    looseMerge(cons, tree, cmp);
  }

  // The shape of cons is fixed from here on, and with it the rows of its
  // cluster table.
  cons.precompute();
  for (int row = 1; row <= nTip; ++row) cons.rowFlag[row] = cons.clusterNode[row] >= 0;
  for (std::size_t j = 0; j < edges.size(); ++j) {
    poll.add(8 * static_cast<std::int64_t>(cons.nNode + edges[j].nNode));
    rooted::buildTreeFromEdge(edges[j], tree);
    // cons keeps its shape through this pass, and with it its tip ranks
    dropContradicted(cons, tree, cmp,
                     j > 0 ? compat::TreeRanks::asBefore : compat::TreeRanks::fresh);
  }

  std::vector<unsigned char> retain(rooted::slotCount(cons.nNode), 0);
  for (int t = 1; t <= nTip; ++t) retain[cons.leafNode[t]] = 1;
  for (int row = 1; row <= nTip; ++row)
    if (cons.rowFlag[row] && cons.clusterNode[row] >= 0)
      retain[cons.clusterNode[row]] = 1;
  compat::contractTree(cons, retain, tree);
  tree.precompute();
  return tree.newick();
}

std::string looseConsensusCpp(Rcpp::List trees, int nTip) {
  return compat::looseConsensus(
      rooted::readEdgeMatrices(trees, nTip, "looseConsensusCpp"), nTip);
}
