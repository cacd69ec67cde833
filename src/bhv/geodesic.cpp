// Owen and Provan's geodesic, part by part: the common splits cut the two
// trees into parts, each part's conflicts are read off the trees' split
// hierarchies, and each part's ratio sequence is found by cutting pairs at
// minimum-weight vertex covers. The parts' ratios then run side by side,
// merged by turn point.
#include "bhv/geodesic.h"
#include "bhv/length_scale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace bhv {

namespace {

// NaN turn points (non-finite lengths) sort last.
double sortKey(double turn) {
  return std::isnan(turn) ? std::numeric_limits<double>::infinity() : turn;
}

// Lengths of the part's splits of one tree, in the part's order.
void partLengths(Tree const& tree, int const* splits, int n, std::vector<double>& out) {
  out.resize(n);
  for (int i = 0; i < n; ++i) out[i] = tree.splits[splits[i]].length;
}

// Appends the part's ratios to ws.placed, their edges as split indices.
void placePart(Tree const& tree1, SplitLayout const& layout1, Tree const& tree2,
               SplitLayout const& layout2, int k, GeodesicWorkspace& ws) {
  TreeParts const& parts = ws.parts;
  int const* a = parts.aSplits.data() + parts.aStart[k];
  int const* b = parts.bSplits.data() + parts.bStart[k];
  const int p = parts.aStart[k + 1] - parts.aStart[k];
  const int q = parts.bStart[k + 1] - parts.bStart[k];
  if (p == 0 && q == 0) return;
  partLengths(tree1, a, p, ws.lengthA);
  partLengths(tree2, b, q, ws.lengthB);
  if (p == 0 || q == 0) {  // one ratio, (A, empty) or (empty, B)
    const int aBase = static_cast<int>(ws.ratioA.size());
    const int bBase = static_cast<int>(ws.ratioB.size());
    const double na = scaledNorm(p, [&](int i) { return ws.lengthA[i]; });
    const double nb = scaledNorm(q, [&](int i) { return ws.lengthB[i]; });
    ws.ratioA.insert(ws.ratioA.end(), a, a + p);
    ws.ratioB.insert(ws.ratioB.end(), b, b + q);
    ws.placed.push_back({turnOf(na, nb), k, 0, aBase, aBase + p, bBase, bBase + q, na, nb});
    return;
  }
  if (parts.nested)
    nestedConflicts(parts, k, layout1, layout2, tree1.nTip, ws.conflicts, ws.rows);
  else
    pairwiseConflicts(parts, k, tree1, layout1, tree2, layout2, ws.rows);
  RatioWorkspace& seq = ws.ratios;
  partRatios(ws.rows.data(), p, q, ws.lengthA.data(), ws.lengthB.data(), seq);
  for (std::size_t r = 0; r < seq.sequence.size(); ++r) {
    SequenceRatio const& s = seq.sequence[r];
    const int a0 = static_cast<int>(ws.ratioA.size()), b0 = static_cast<int>(ws.ratioB.size());
    for (int e = s.a0; e < s.a1; ++e) ws.ratioA.push_back(a[seq.outA[e]]);
    for (int e = s.b0; e < s.b1; ++e) ws.ratioB.push_back(b[seq.outB[e]]);
    ws.placed.push_back({s.turn, k, static_cast<int>(r), a0, a0 + (s.a1 - s.a0), b0,
                         b0 + (s.b1 - s.b0), s.normA, s.normB});
  }
}

// The ratio sequence of the pair in ws.placed: each part's in its order,
// and with more than one part all ratios by turn point, each part keeping
// its order.
void placeRatios(Tree const& tree1, SplitLayout const& layout1, Tree const& tree2,
                 SplitLayout const& layout2, GeodesicWorkspace& ws) {
  cutIntoParts(tree1, layout1, tree2, layout2, ws.parts);
  ws.placed.clear();
  ws.ratioA.clear();
  ws.ratioB.clear();
  for (int k = 0; k < ws.parts.count; ++k) placePart(tree1, layout1, tree2, layout2, k, ws);
  if (ws.parts.count == 1) return;
  std::sort(ws.placed.begin(), ws.placed.end(), [](PlacedRatio const& x, PlacedRatio const& y) {
    const double tx = sortKey(x.turn), ty = sortKey(y.turn);
    if (tx != ty) return tx < ty;
    if (x.part != y.part) return x.part < y.part;
    return x.rank < y.rank;
  });
}

// sqrt of the sum of the squared terms, in their order.
double rootSumSquares(std::vector<double> const& terms) {
  const int n = static_cast<int>(terms.size());
  const LengthScale scale = scaleFor(largestOf(n, [&](int i) { return terms[i]; }));
  double sum = 0;
  for (double t : terms) {
    const double d = t * scale.down;
    sum += d * d;
  }
  return scaledRoot(sum, scale);
}

void laidOut(Tree const& tree1, Tree const& tree2, GeodesicWorkspace& ws) {
  layOutSplits(tree1, ws.layout1, ws.owner);
  layOutSplits(tree2, ws.layout2, ws.owner);
}

}  // namespace

double lengthNorm(std::vector<double> const& lengths) {
  return scaledNorm(static_cast<int>(lengths.size()), [&](int i) { return lengths[i]; });
}

double turnPoint(Ratio const& ratio) {
  return turnOf(lengthNorm(ratio.lengthsA), lengthNorm(ratio.lengthsB));
}

double ratioValue(Ratio const& ratio) {
  const double b = lengthNorm(ratio.lengthsB);
  if (ratio.edgesB.empty() || b == 0)
    return std::numeric_limits<double>::infinity();
  const double a = lengthNorm(ratio.lengthsA);
  if (a == 0) return 0;
  return a / b;
}

void buildGeodesic(Tree const& tree1, SplitLayout const& layout1, Tree const& tree2,
                   SplitLayout const& layout2, GeodesicWorkspace& ws, Geodesic& g) {
  placeRatios(tree1, layout1, tree2, layout2, ws);
  g.leafA.assign(tree1.leafLengths.begin(), tree1.leafLengths.end());
  g.leafB.assign(tree2.leafLengths.begin(), tree2.leafLengths.end());
  std::size_t common = 0;
  for (std::size_t i = 0; i < tree1.splits.size(); ++i) {
    const int j = ws.parts.partner1[i];
    if (j < 0) continue;
    if (common == g.commonEdges.size()) g.commonEdges.emplace_back();
    CommonEdge& e = g.commonEdges[common++];
    e.bits.assign(tree1.splits[i].bits.begin(), tree1.splits[i].bits.end());
    e.lengthA = tree1.splits[i].length;
    e.lengthB = tree2.splits[j].length;
  }
  g.commonEdges.resize(common);
  g.ratios.resize(ws.placed.size());
  auto copyEdges = [](Tree const& tree, int const* at, int n, std::vector<SplitBits>& edges,
                      std::vector<double>& lengths) {
    edges.resize(n);
    lengths.resize(n);
    for (int e = 0; e < n; ++e) {
      Split const& split = tree.splits[at[e]];
      edges[e].assign(split.bits.begin(), split.bits.end());
      lengths[e] = split.length;
    }
  };
  for (std::size_t r = 0; r < ws.placed.size(); ++r) {
    PlacedRatio const& placed = ws.placed[r];
    Ratio& ratio = g.ratios[r];
    copyEdges(tree1, ws.ratioA.data() + placed.aBegin, placed.aEnd - placed.aBegin,
              ratio.edgesA, ratio.lengthsA);
    copyEdges(tree2, ws.ratioB.data() + placed.bBegin, placed.bEnd - placed.bBegin,
              ratio.edgesB, ratio.lengthsB);
  }
}

Geodesic buildGeodesic(Tree const& tree1, SplitLayout const& layout1, Tree const& tree2,
                       SplitLayout const& layout2, GeodesicWorkspace& ws) {
  Geodesic g;
  buildGeodesic(tree1, layout1, tree2, layout2, ws, g);
  return g;
}

Geodesic buildGeodesic(Tree const& tree1, Tree const& tree2) {
  GeodesicWorkspace ws;
  laidOut(tree1, tree2, ws);
  return buildGeodesic(tree1, ws.layout1, tree2, ws.layout2, ws);
}

// The terms of geodesicLength in its order, without copying a split.
double geodesicDistance(Tree const& tree1, SplitLayout const& layout1, Tree const& tree2,
                        SplitLayout const& layout2, GeodesicWorkspace& ws) {
  placeRatios(tree1, layout1, tree2, layout2, ws);
  ws.terms.clear();
  for (PlacedRatio const& r : ws.placed) ws.terms.push_back(r.normA + r.normB);
  for (std::size_t i = 0; i < tree1.splits.size(); ++i) {
    const int j = ws.parts.partner1[i];
    if (j >= 0) ws.terms.push_back(tree1.splits[i].length - tree2.splits[j].length);
  }
  for (std::size_t i = 0; i < tree1.leafLengths.size(); ++i)
    ws.terms.push_back(tree1.leafLengths[i] - tree2.leafLengths[i]);
  return rootSumSquares(ws.terms);
}

double geodesicDistance(Tree const& tree1, Tree const& tree2) {
  GeodesicWorkspace ws;
  laidOut(tree1, tree2, ws);
  return geodesicDistance(tree1, ws.layout1, tree2, ws.layout2, ws);
}

double geodesicLength(Geodesic const& geodesic) {
  // the terms of geodesicDistance in its order, visited twice: for their
  // scale, then for their sum
  auto visit = [&geodesic](auto&& use) {
    for (Ratio const& r : geodesic.ratios) use(lengthNorm(r.lengthsA) + lengthNorm(r.lengthsB));
    for (CommonEdge const& e : geodesic.commonEdges) use(e.lengthA - e.lengthB);
    for (std::size_t i = 0; i < geodesic.leafA.size(); ++i)
      use(geodesic.leafA[i] - geodesic.leafB[i]);
  };
  double largest = 0;
  visit([&largest](double t) {
    if (std::fabs(t) > largest) largest = std::fabs(t);
  });
  const LengthScale scale = scaleFor(largest);
  double sum = 0;
  visit([&sum, &scale](double t) {
    const double d = t * scale.down;
    sum += d * d;
  });
  return scaledRoot(sum, scale);
}

}  // namespace bhv
