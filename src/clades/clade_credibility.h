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

// The sampled tree whose clusters have the largest sum of log credibilities
// (the first such: a later tree wins only by more than the rounding of the
// sums, 1e-12 of the score, so that trees of one topology tie whatever
// their node order).
CladeCredibility maxCladeCredibility(CladeTable const& table,
                                     std::vector<rooted::EdgeList> const& trees,
                                     int threads = 1);

}  // namespace clades

#endif
