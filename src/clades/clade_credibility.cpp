#include "clades/clade_credibility.h"

#include "entry/interrupt_poll.h"

#include <algorithm>
#include <cmath>

namespace clades {

CladeCredibility maxCladeCredibility(CladeTable& table,
                                     std::vector<rooted::EdgeList> const& trees) {
  const double nTrees = static_cast<double>(table.trees());
  std::vector<double> logOf(table.clusters());
  for (int c = 0; c < table.clusters(); ++c)
    logOf[c] = std::log(static_cast<double>(table.total(c)) / nTrees);
  CladeCredibility best;
  TreeClusters tc;
  std::vector<int> ids;
  std::vector<double> logs;
  entry::InterruptPoll poll;
  for (int k = 0; k < static_cast<int>(trees.size()); ++k) {
    rooted::EdgeList const& tree = trees[k];
    readTreeClusters(tree, table.tipKey, true, false, tc);
    clusterIds(table, tc, tree, false, k, ids);
    logs.clear();
    for (int r = 0; r < tree.rows(); ++r)
      if (tree.child[r] > tree.nTip) logs.push_back(logOf[ids[tree.child[r]]]);
    // from the most negative, so that ties between topologies are exact
    std::sort(logs.begin(), logs.end());
    double score = 0.0;
    for (double x : logs) score += x;
    if (best.tree < 0 || score > best.logCredibility) best = CladeCredibility{k, score};
    poll.add(tree.rows());
  }
  return best;
}

}  // namespace clades
