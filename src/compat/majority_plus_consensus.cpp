// Majority-rule-plus consensus: the clusters of the input trees that more
// trees contain than contradict. Candidates are kept in one tree whose node
// marks count containing minus contradicting trees; each further tree adds
// its compatible clusters and the candidates whose count fell to zero go.
// A final recount against every tree decides.
#include "compat/cluster_merge.h"
#include "compat/compat_consensus.h"
#include "tree/edge_input.h"
#include "tree/rooted_tree.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// +1 on every node of cons whose cluster `tree` contains, -1 on every node
// whose cluster it contradicts. Leaves the shape of cons unchanged.
void markClusters(rooted::Tree& cons, rooted::Tree tree) {
  compat::alignChildren(cons, tree);
  compat::ClusterComparison cmp = compat::classifyClusters(cons, tree);
  for (int v = 0; v < cons.nNode; ++v) {
    if (cmp.nodeClass[v] == compat::kPresent) ++cons.nodeMark[v];
    if (cmp.nodeClass[v] == compat::kIncompatible) --cons.nodeMark[v];
  }
}

// cons plus the clusters of `tree` compatible with it, as new nodes marked 1.
rooted::Tree addCompatibleClusters(rooted::Tree cons, rooted::Tree tree) {
  compat::alignChildren(tree, cons);
  compat::ClusterComparison cmp = compat::classifyClusters(tree, cons);
  if (cmp.compatibleCount == 0) return cons;
  compat::MergedTree merged = compat::mergeClusters(cons, cmp);
  if (merged.built != merged.allocated)
    Rcpp::stop("cons_majorityplus: merge reconstruction produced %d nodes, "
               "expected %d (malformed input tree)",
               merged.built, merged.allocated);
  return std::move(merged.tree);
}

rooted::Tree keepPositiveMarks(rooted::Tree const& cons) {
  std::vector<unsigned char> retain(static_cast<std::size_t>(cons.nNode) + 5, 0);
  for (int v = 0; v < cons.nNode; ++v) retain[v] = cons.nodeMark[v] > 0;
  return compat::contractTree(cons, retain);
}

}  // namespace

std::string majorityPlusConsensusCpp(Rcpp::List trees, int nTip) {
  auto edges = rooted::readEdgeMatrices(trees, nTip, "majorityPlusConsensusCpp");
  if (edges.empty()) return compat::starTree(nTip).newick();

  rooted::Tree cons = compat::readTree(edges, 0, nTip);
  std::fill(cons.nodeMark.begin(), cons.nodeMark.begin() + cons.nNode, 1);
  for (std::size_t j = 1; j < edges.size(); ++j) {
    rooted::Tree tree = compat::readTree(edges, j, nTip);
    markClusters(cons, tree);
    cons = keepPositiveMarks(addCompatibleClusters(std::move(cons), std::move(tree)));
  }

  std::fill(cons.nodeMark.begin(), cons.nodeMark.end(), 0);
  for (std::size_t j = 0; j < edges.size(); ++j)
    markClusters(cons, compat::readTree(edges, j, nTip));
  return keepPositiveMarks(cons).newick();
}
