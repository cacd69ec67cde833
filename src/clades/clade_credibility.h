// The maximum clade credibility tree of a rooted sample.
#ifndef PALVETRA_CLADES_CLADE_CREDIBILITY_H
#define PALVETRA_CLADES_CLADE_CREDIBILITY_H

#include "clades/clade_table.h"

#include <vector>

namespace clades {

struct CladeCredibility {
  int tree = -1;              // 0-based
  double logCredibility = 0;  // sum over its clusters of log(count / trees)
};

// The log credibility of each cluster of the table: log(count / trees).
std::vector<double> logCredibilities(CladeTable const& table);

// One tree's score: the sum over its clusters of their log credibilities
// (logOf from logCredibilities); NaN when the table lacks one of them.
struct CredibilityScratch {
  TreeClusters tc;
  std::vector<int> ids;
};
double logCredibility(CladeTable const& table, std::vector<double> const& logOf,
                      rooted::EdgeList const& tree, CredibilityScratch& scratch);

// Whether tree `tree`, of score `score`, after those before it, becomes the
// best: the first of the largest score wins, a later tree only by more than
// the rounding of the sums, 1e-12 of the score, so that trees of one
// topology tie whatever their node order.
bool takeIfBetter(CladeCredibility& best, int tree, double score);

// The sampled tree whose clusters have the largest sum of log
// credibilities, as takeIfBetter picks it, its clusters found in the table
// when it was counted.
CladeCredibility maxCladeCredibility(CladeTable const& table, TreeClades const& clades);

}  // namespace clades

#endif
