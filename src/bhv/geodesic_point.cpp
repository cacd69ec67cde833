// The tree at fraction t along a geodesic. Common edges and leaves move
// linearly; within each ratio (A, B) the A edges shrink together until the
// path reaches the fraction ||A|| / (||A|| + ||B||), then the B edges grow.
#include "bhv/geodesic.h"

#include <algorithm>
#include <cstddef>

namespace bhv {

namespace {

void appendScaled(Tree& tree, std::vector<SplitBits> const& edges,
                  std::vector<double> const& lengths, double factor) {
  if (!(factor > 0)) return;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const double length = lengths[i] * factor;
    if (length > kNoLength) tree.splits.push_back({edges[i], length});
  }
}

}  // namespace

Tree treeAt(Geodesic const& geodesic, double t, int nTip, int nWords) {
  const double s = 1 - t;
  Tree tree;
  tree.nTip = nTip;
  tree.nWords = nWords;
  tree.leafLengths.resize(nTip);
  for (int i = 0; i < nTip; ++i)
    tree.leafLengths[i] = geodesic.leafA[i] * s + geodesic.leafB[i] * t;

  std::size_t most = geodesic.commonEdges.size();
  for (Ratio const& r : geodesic.ratios) most += std::max(r.edgesA.size(), r.edgesB.size());
  tree.splits.reserve(most);
  for (CommonEdge const& e : geodesic.commonEdges) {
    const double length = e.lengthA * s + e.lengthB * t;
    if (length > kNoLength) tree.splits.push_back({e.bits, length});
  }
  for (Ratio const& r : geodesic.ratios) {
    const double a = lengthNorm(r.lengthsA);
    const double b = lengthNorm(r.lengthsB);
    const double turn = a + b > 0 ? a / (a + b) : 0;
    if (t <= turn) {
      if (a > 0) appendScaled(tree, r.edgesA, r.lengthsA, (s * a - t * b) / a);
    } else if (b > 0) {
      appendScaled(tree, r.edgesB, r.lengthsB, (t * b - s * a) / b);
    }
  }
  return tree;
}

}  // namespace bhv
