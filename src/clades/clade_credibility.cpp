#include "clades/clade_credibility.h"

#include "clades/cluster_keys.h"
#include "clades/tree_rounds.h"

#include <algorithm>
#include <cmath>

namespace clades {

CladeCredibility maxCladeCredibility(CladeTable const& table,
                                     std::vector<rooted::EdgeList> const& trees,
                                     int threads) {
  const double nTrees = static_cast<double>(table.trees());
  std::vector<double> logOf(table.clusters());
  for (int c = 0; c < table.clusters(); ++c)
    logOf[c] = std::log(static_cast<double>(table.total(c)) / nTrees);
  const int n = static_cast<int>(trees.size());
  std::vector<double> score(n, 0.0);
  const int nThreads = platform::threadCount(threads);
  struct Scratch {
    TreeClusters tc;
    std::vector<int> ids;
  };
  std::vector<Scratch> scratch(nThreads);
  auto round = [&](int from, int to) {
    splitRound(from, to, nThreads, [&](int t, int first, int last) {
      Scratch& s = scratch[t];
      for (int k = first; k < last; ++k) {
        rooted::EdgeList const& tree = trees[k];
        readClusterKeys(tree, table.tipKey, true, s.tc);
        findClusterIds(table, s.tc, tree, s.ids);
        double sum = 0.0;
        for (int r = 0; r < tree.rows(); ++r)
          if (tree.child[r] > tree.nTip) sum += logOf[s.ids[tree.child[r]]];
        score[k] = sum;
      }
    });
  };
  inRounds(n, 4096, n ? trees.front().rows() : 1, round, [](int, int) {});
  CladeCredibility best;
  for (int k = 0; k < n; ++k) {
    // Sums of the same terms in another order differ in the last bits: a
    // later tree must do better than that to win.
    const double slack = 1e-12 * std::max(1.0, std::fabs(best.logCredibility));
    if (best.tree < 0 || score[k] > best.logCredibility + slack)
      best = CladeCredibility{k, score[k]};
  }
  return best;
}

}  // namespace clades
