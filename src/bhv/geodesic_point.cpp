// The tree at fraction t along a geodesic. Common edges and leaves move
// linearly; within each ratio (A, B) the A edges shrink together until the
// path reaches the fraction ||A|| / (||A|| + ||B||), then the B edges grow.
#include "bhv/geodesic.h"

#include <algorithm>
#include <cstddef>

namespace bhv {

namespace {

// Appends splits to a tree whose storage is reused: slot `used` is
// overwritten while the tree has it, so that a tree rebuilt step after step
// (the Frechet mean) keeps its splits' words.
struct SplitSink {
  Tree& tree;
  std::size_t used = 0;

  void add(SplitBits const& bits, double length) {
    if (used < tree.splits.size()) {
      tree.splits[used].bits.assign(bits.begin(), bits.end());
      tree.splits[used].length = length;
    } else {
      tree.splits.push_back({bits, length});
    }
    ++used;
  }
  void close() { tree.splits.resize(used); }
};

void appendScaled(SplitSink& sink, std::vector<SplitBits> const& edges,
                  std::vector<double> const& lengths, double factor) {
  if (!(factor > 0)) return;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const double length = lengths[i] * factor;
    if (length > kNoLength) sink.add(edges[i], length);
  }
}

// Tree 1 (second = false) or tree 2: its common and own edges with their
// lengths, and its leaf lengths.
void endTree(Geodesic const& geodesic, bool second, SplitSink& sink) {
  std::vector<double> const& leaf = second ? geodesic.leafB : geodesic.leafA;
  sink.tree.leafLengths.assign(leaf.begin(), leaf.begin() + sink.tree.nTip);
  for (CommonEdge const& e : geodesic.commonEdges)
    sink.add(e.bits, second ? e.lengthB : e.lengthA);
  for (Ratio const& r : geodesic.ratios)
    appendScaled(sink, second ? r.edgesB : r.edgesA, second ? r.lengthsB : r.lengthsA, 1);
}

}  // namespace

void treeAt(Geodesic const& geodesic, double t, int nTip, int nWords, Tree& tree) {
  tree.nTip = nTip;
  tree.nWords = nWords;
  SplitSink sink{tree};
  // The ends are the trees themselves, whatever rounding does to the turn
  // points (a turn at 1 - 1e-16 rounds to 1).
  if (t == 0 || t == 1) {
    endTree(geodesic, t == 1, sink);
    sink.close();
    return;
  }
  const double s = 1 - t;
  tree.leafLengths.resize(nTip);
  for (int i = 0; i < nTip; ++i)
    tree.leafLengths[i] = geodesic.leafA[i] * s + geodesic.leafB[i] * t;

  std::size_t most = geodesic.commonEdges.size();
  for (Ratio const& r : geodesic.ratios) most += std::max(r.edgesA.size(), r.edgesB.size());
  tree.splits.reserve(most);
  for (CommonEdge const& e : geodesic.commonEdges) {
    const double length = e.lengthA * s + e.lengthB * t;
    if (length > kNoLength) sink.add(e.bits, length);
  }
  for (Ratio const& r : geodesic.ratios) {
    const double a = lengthNorm(r.lengthsA);
    const double b = lengthNorm(r.lengthsB);
    if (t <= turnPoint(r)) {
      if (a > 0) appendScaled(sink, r.edgesA, r.lengthsA, (s * a - t * b) / a);
    } else if (b > 0) {
      appendScaled(sink, r.edgesB, r.lengthsB, (t * b - s * a) / b);
    }
  }
  sink.close();
}

Tree treeAt(Geodesic const& geodesic, double t, int nTip, int nWords) {
  Tree tree;
  treeAt(geodesic, t, nTip, nWords, tree);
  return tree;
}

}  // namespace bhv
