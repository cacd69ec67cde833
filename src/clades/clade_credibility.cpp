#include "clades/clade_credibility.h"

#include "clades/cluster_keys.h"
#include "clades/tree_rounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace clades {

std::vector<double> logCredibilities(CladeTable const& table) {
  const double nTrees = static_cast<double>(table.trees());
  std::vector<double> logOf(table.clusters());
  for (int c = 0; c < table.clusters(); ++c)
    logOf[c] = std::log(static_cast<double>(table.total(c)) / nTrees);
  return logOf;
}

double logCredibility(CladeTable const& table, std::vector<double> const& logOf,
                      rooted::EdgeList const& tree, CredibilityScratch& s) {
  readClusterKeys(tree, table.tipKey, true, s.tc);
  findClusterIds(table, s.tc, tree, s.ids);
  double sum = 0.0;
  for (int r = 0; r < tree.rows(); ++r) {
    const int v = tree.child[r];
    if (v <= tree.nTip) continue;
    if (s.ids[v] < 0) return std::numeric_limits<double>::quiet_NaN();
    sum += logOf[s.ids[v]];
  }
  return sum;
}

bool takeIfBetter(CladeCredibility& best, int tree, double score) {
  // Sums of the same terms in another order differ in the last bits: a
  // later tree must do better than that to win.
  const double slack = 1e-12 * std::max(1.0, std::fabs(best.logCredibility));
  if (best.tree >= 0 && !(score > best.logCredibility + slack)) return false;
  best = CladeCredibility{tree, score};
  return true;
}

CladeCredibility maxCladeCredibility(CladeTable const& table,
                                     std::vector<rooted::EdgeList> const& trees,
                                     int threads) {
  const std::vector<double> logOf = logCredibilities(table);
  const int n = static_cast<int>(trees.size());
  std::vector<double> score(n, 0.0);
  const int nThreads = platform::threadCount(threads);
  std::vector<CredibilityScratch> scratch(nThreads);
  auto round = [&](int from, int to) {
    splitRound(from, to, nThreads, [&](int t, int first, int last) {
      for (int k = first; k < last; ++k) score[k] = logCredibility(table, logOf, trees[k], scratch[t]);
    });
  };
  inRounds(n, 4096, n ? trees.front().rows() : 1, round, [](int, int) {});
  CladeCredibility best;
  for (int k = 0; k < n; ++k) takeIfBetter(best, k, score[k]);
  return best;
}

}  // namespace clades
