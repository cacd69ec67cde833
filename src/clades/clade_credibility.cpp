#include "clades/clade_credibility.h"

#include "clades/cluster_keys.h"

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

CladeCredibility maxCladeCredibility(CladeTable const& table, TreeClades const& clades) {
  const std::vector<double> logOf = logCredibilities(table);
  CladeCredibility best;
  const int n = static_cast<int>(clades.start.size()) - 1;
  for (int k = 0; k < n; ++k) {
    // summed in row order, as logCredibility sums them
    double sum = 0.0;
    for (std::size_t i = clades.start[k]; i < clades.start[k + 1]; ++i) sum += logOf[clades.ids[i]];
    takeIfBetter(best, k, sum);
  }
  return best;
}

}  // namespace clades
