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

// Tree 1 (second = false) or tree 2: its common and own edges with their
// lengths, and its leaf lengths.
Tree endTree(Geodesic const& geodesic, bool second, int nTip, int nWords) {
  Tree tree;
  tree.nTip = nTip;
  tree.nWords = nWords;
  std::vector<double> const& leaf = second ? geodesic.leafB : geodesic.leafA;
  tree.leafLengths.assign(leaf.begin(), leaf.begin() + nTip);
  for (CommonEdge const& e : geodesic.commonEdges)
    tree.splits.push_back({e.bits, second ? e.lengthB : e.lengthA});
  for (Ratio const& r : geodesic.ratios)
    appendScaled(tree, second ? r.edgesB : r.edgesA, second ? r.lengthsB : r.lengthsA, 1);
  return tree;
}

}  // namespace

Tree treeAt(Geodesic const& geodesic, double t, int nTip, int nWords) {
  // The ends are the trees themselves, whatever rounding does to the turn
  // points (a turn at 1 - 1e-16 rounds to 1).
  if (t == 0 || t == 1) return endTree(geodesic, t == 1, nTip, nWords);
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
    if (t <= turnPoint(r)) {
      if (a > 0) appendScaled(tree, r.edgesA, r.lengthsA, (s * a - t * b) / a);
    } else if (b > 0) {
      appendScaled(tree, r.edgesB, r.lengthsB, (t * b - s * a) / b);
    }
  }
  return tree;
}

}  // namespace bhv
