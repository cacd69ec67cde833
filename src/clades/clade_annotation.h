// A tree annotated from a sample: for each of its nodes, the trees holding
// the node's cluster (split) and the spread of the lengths and heights it
// has in them.
#ifndef PALVETRA_CLADES_CLADE_ANNOTATION_H
#define PALVETRA_CLADES_CLADE_ANNOTATION_H

#include "tree/edge_input.h"

#include <vector>

namespace clades {

// Mean, median (of an even sample the mean of the middle two) and 95% HPD
// interval (the shortest interval holding ceil(0.95 N) of the N values, the
// lowest such) of values; NaN for none. Sorts the values.
struct Spread {
  double mean, median, low, high;
};
Spread spreadOf(std::vector<double>& values);

// Per node of the target (R's node numbers, slot 0 unused): the trees of
// each run holding its cluster, and its spreads over those trees; the
// heights and common-ancestor heights (mean over all trees) only for rooted
// samples with lengths. The root of an unrooted target names no split: it
// counts every tree and has no spread.
struct CladeAnnotation {
  int nRun = 1;
  bool lengths = false, heights = false;
  std::vector<int> count;       // node v, run r: count[v * nRun + r]
  std::vector<Spread> length, height;
  std::vector<double> heightCa;
};

// Keeps one length and one height per tree for each of the target's
// clusters only: memory grows with the target's size times the trees. Runs
// on `threads` threads (0: OpenMP's choice) with the same result for any
// count. `expected`, when known, holds the trees holding each target node's
// cluster, so that its values take no more room than they need.
CladeAnnotation annotateClades(rooted::EdgeList const& target,
                               std::vector<rooted::EdgeList> const& trees,
                               std::vector<int> const& run, int nRun, bool rooted,
                               int threads = 1, std::vector<int> const* expected = nullptr);

// The mean (with `median`, the median) length of each of the target's rows'
// clusters over the trees holding it, NaN where none does. Unrooted, the
// two rows at a two-child root name one split: each takes half its length.
std::vector<double> rowLengths(CladeAnnotation const& a, rooted::EdgeList const& target,
                               bool rooted, bool median);

}  // namespace clades

#endif
