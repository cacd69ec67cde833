#include "rstar/rstar_consensus.h"

#include "rstar/cluster_assembly.h"
#include "rstar/triplet_support.h"
#include "tree/edge_input.h"
#include "tree/rooted_tree.h"

#include <algorithm>
#include <vector>

namespace {

// The depth table takes 4 k n^2 bytes; beyond this the call stops before
// allocating anything.
constexpr double kMaxDepthTableBytes = 2.4e9;

// Trees up to this size are read a second time to check the depth table;
// their depths come from the rows in order, so rows out of preorder fail.
constexpr int kSelfCheckMaxTips = 50;

}  // namespace

namespace {

// Stops before the depth table is allocated when it would not fit.
void checkDepthTable(std::size_t nTrees, int n) {
  const double bytes = 4.0 * static_cast<double>(nTrees) * n * n;
  if (bytes > kMaxDepthTableBytes)
    Rcpp::stop("rStarConsensus: the k per-tree LCA-depth matrices would need "
               "~%.1f GB (k = %d, n = %d). Reduce the number of trees or "
               "leaves.",
               bytes / 1e9, static_cast<int>(nTrees), n);
}

}  // namespace

std::string rStarConsensus(Rcpp::List trees, int nTip) {
  if (nTip < 3) return rooted::starNewick(std::max(nTip, 0));
  checkDepthTable(trees.size(), nTip);
  return rstar::rStarConsensus(rooted::readEdgeMatrices(trees, nTip, "rStarConsensus"),
                               nTip);
}

std::string rstar::rStarConsensus(std::vector<rooted::EdgeList> const& edges, int n) {
  checkDepthTable(edges.size(), n);
  const int k = static_cast<int>(edges.size());
  // No votes: every support is 0 and no cluster can pass.
  if (k == 0) return rooted::starNewick(n);

  rstar::WorkPoll poll;
  rstar::LcaDepths lca;
  lca.n = n;
  lca.k = k;
  lca.depth.resize(static_cast<std::size_t>(k) * n * n);
  for (int first = 0; first < k; first += rstar::kTreeBlock)
    rstar::lca_depth_matrix(edges, first, std::min(rstar::kTreeBlock, k - first),
                            lca, poll);
  if (n <= kSelfCheckMaxTips) rstar::checkLcaDepths(edges, lca, poll);
  rstar::PairSupport support = rstar::pair_support(lca, poll);
  return rstar::assembleRStar(lca, support, poll);
}
