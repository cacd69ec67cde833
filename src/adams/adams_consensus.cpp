#include "adams/adams_consensus.h"

#include "adams/adams_out_tree.h"
#include "adams/adams_tree_index.h"
#include "adams/build_nub.h"
#include "entry/interrupt_poll.h"
#include "tree/edge_input.h"
#include "tree/rooted_tree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

std::string adams::adamsConsensus(std::vector<rooted::EdgeList> const& edges, int nTip) {
  // Without trees nothing is resolved, as in the other consensus methods.
  if (edges.empty()) return rooted::starNewick(nTip);

  std::vector<adams::AdamsTreeIndex> indexes;
  indexes.reserve(edges.size());
  rooted::Tree tree(nTip, 0);
  entry::InterruptPoll poll;
  for (auto const& edge : edges) {
    rooted::buildTreeFromEdge(edge, tree);
    indexes.push_back(adams::buildAdamsTreeIndex(tree));
    poll.add(static_cast<std::int64_t>(tree.nNode) + indexes.back().sparse.size());
  }

  // The initial lists: every tree's tips in its own depth-first order.
  const std::size_t k = indexes.size();
  const std::size_t n = static_cast<std::size_t>(nTip);
  std::vector<int> lists(k * n);
  for (std::size_t i = 0; i < k; ++i) {
    if (indexes[i].tipOrder.size() != n)
      Rcpp::stop("Internal error: adamsConsensusCpp: tree %d reaches %d of %d tips",
                 static_cast<int>(i) + 1,
                 static_cast<int>(indexes[i].tipOrder.size()), nTip);
    std::copy(indexes[i].tipOrder.begin(), indexes[i].tipOrder.end(),
              lists.begin() + i * n);
  }

  adams::AdamsContext context(indexes, nTip);
  adams::AdamsOutTree out;
  int root = adams::buildNub(lists.data(), nTip, out, context);
  return adams::adamsNewick(out, root);
}

std::string adamsConsensusCpp(Rcpp::List trees, int nTip) {
  return adams::adamsConsensus(rooted::readEdgeMatrices(trees, nTip, "adamsConsensusCpp"),
                               nTip);
}
