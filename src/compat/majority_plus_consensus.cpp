// Majority-rule-plus consensus: the clusters of the input trees that more
// trees contain than contradict. Candidates are kept in one tree whose node
// marks count containing minus contradicting trees; each further tree adds
// its compatible clusters and the candidates whose count fell to zero go.
// A final recount against every tree decides.
#include "compat/cluster_merge.h"
#include "compat/compat_consensus.h"
#include "entry/interrupt_poll.h"
#include "tree/edge_input.h"
#include "tree/rooted_tree.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// +1 on every node of cons whose cluster `tree` contains, -1 on every node
// whose cluster it contradicts. Leaves the shape of cons unchanged.
void markClusters(rooted::Tree& cons, rooted::Tree& tree,
                  compat::ClusterComparison& cmp,
                  compat::TreeRanks ranks = compat::TreeRanks::fresh) {
  compat::compareClusters(cons, tree, cmp, compat::ReferenceUse::comparedOnly,
                          ranks);
  for (int v = 0; v < cons.nNode; ++v) {
    if (cmp.nodeClass[v] == compat::kPresent) ++cons.nodeMark[v];
    if (cmp.nodeClass[v] == compat::kIncompatible) --cons.nodeMark[v];
  }
}

// Takes in one further tree: marks the clusters of cons against it and adds
// its compatible clusters to cons as new nodes marked 1. cons is aligned to
// the tree for the merge, and the tree then to cons for the marks, so that
// neither is copied; the class of a cluster does not depend on the order of
// children.
void addTree(rooted::Tree& cons, rooted::Tree& tree,
             compat::ClusterComparison& mergeCmp,
             compat::ClusterComparison& markCmp) {
  compat::compareClusters(tree, cons, mergeCmp, compat::ReferenceUse::kept);
  markClusters(cons, tree, markCmp);
  if (mergeCmp.compatibleCount == 0) return;
  compat::MergeCount count = compat::mergeClusters(cons, mergeCmp);
  if (count.built != count.allocated)
    Rcpp::stop("cons_majorityplus: merge reconstruction produced %d nodes, "
               "expected %d (malformed input tree)",
               count.built, count.allocated);
}

// Drops the nodes of cons whose mark is not positive; `spare` lends its
// storage and takes the old cons's.
void keepPositiveMarks(rooted::Tree& cons, rooted::Tree& spare,
                       std::vector<unsigned char>& retain) {
  retain.assign(rooted::slotCount(cons.nNode), 0);
  bool dropsAny = false;
  for (int v = 0; v < cons.nNode; ++v) {
    retain[v] = cons.nodeMark[v] > 0;
    dropsAny = dropsAny || !retain[v];
  }
  // Contracting to every node would rebuild the same tree.
  if (!dropsAny) return;
  compat::contractTree(cons, retain, spare);
  std::swap(cons, spare);
}

}  // namespace

std::string compat::majorityPlusConsensus(std::vector<rooted::EdgeList> const& edges,
                                          int nTip) {
  if (edges.empty()) return rooted::starNewick(nTip);

  compat::ClusterComparison cmp, markCmp;
  rooted::Tree cons(nTip, 0);
  rooted::Tree tree(nTip, 0);
  // A comparison costs a few steps per node of the two trees.
  entry::InterruptPoll poll;
  std::vector<unsigned char> retain;
  rooted::buildTreeFromEdge(edges[0], cons);
  std::fill(cons.nodeMark.begin(), cons.nodeMark.begin() + cons.nNode, 1);
  for (std::size_t j = 1; j < edges.size(); ++j) {
    poll.add(8 * static_cast<std::int64_t>(cons.nNode + edges[j].nNode));
    rooted::buildTreeFromEdge(edges[j], tree);
    addTree(cons, tree, cmp, markCmp);
    keepPositiveMarks(cons, tree, retain);
  }

  std::fill(cons.nodeMark.begin(), cons.nodeMark.end(), 0);
  for (std::size_t j = 0; j < edges.size(); ++j) {
    poll.add(8 * static_cast<std::int64_t>(cons.nNode + edges[j].nNode));
    rooted::buildTreeFromEdge(edges[j], tree);
    // cons keeps its shape through the recount, and with it its tip ranks
    markClusters(cons, tree, cmp,
                 j > 0 ? compat::TreeRanks::asBefore : compat::TreeRanks::fresh);
  }
  keepPositiveMarks(cons, tree, retain);
  return cons.newick();
}

std::string majorityPlusConsensusCpp(Rcpp::List trees, int nTip) {
  return compat::majorityPlusConsensus(
      rooted::readEdgeMatrices(trees, nTip, "majorityPlusConsensusCpp"), nTip);
}
