// The spread of a node's lengths or heights over the sampled trees that
// hold its cluster.
#ifndef PALVETRA_CLADES_VALUE_SPREAD_H
#define PALVETRA_CLADES_VALUE_SPREAD_H

#include <vector>

namespace clades {

// Mean, median (of an even sample the mean of the middle two) and 95% HPD
// interval (the shortest interval holding ceil(0.95 N) of the N values, the
// lowest such) of values; NaN for none.
struct Spread {
  double mean, median, low, high;
};
Spread spreadOf(std::vector<double> const& values);

}  // namespace clades

#endif
