// Owen and Provan's geodesic: common splits are matched first; the other
// splits start as one pair (all of A, all of B), and a pair is cut at a
// minimum-weight vertex cover of its incompatibility graph, weighted by
// squared lengths, until every cover weighs 1 (the pair can no longer be
// split into two that shrink and grow one after the other).
#include "bhv/geodesic.h"
#include "bhv/vertex_cover.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <utility>

namespace bhv {

namespace {

// Cover weights at least this close to 1 leave a pair as it is.
constexpr double kFullCover = 0.9999999999;

bool incompatible(SplitBits const& x, SplitBits const& y) {
  bool xInY = true, yInX = true, meet = false;
  for (std::size_t w = 0; w < x.size(); ++w) {
    const Word both = x[w] & y[w];
    xInY = xInY && both == x[w];
    yInX = yInX && both == y[w];
    meet = meet || both != 0;
  }
  return !xInY && !yInX && meet;
}

// The splits of one tree that the other does not carry.
struct EdgeSet {
  std::vector<SplitBits> bits;
  std::vector<double> lengths;
};

struct Matching {
  std::vector<CommonEdge> common;
  EdgeSet a, b;
};

// Each split of tree 1, in order, takes the first not yet matched split of
// tree 2 (in tree 2's order) with the same bits. Tree 2's splits are sorted
// by bits, then by position, so equal splits are taken front to back.
Matching matchCommonEdges(Tree const& tree1, Tree const& tree2) {
  std::vector<Split> const& s2 = tree2.splits;
  std::vector<int> sorted(s2.size());
  std::iota(sorted.begin(), sorted.end(), 0);
  std::sort(sorted.begin(), sorted.end(), [&s2](int i, int j) {
    return s2[i].bits < s2[j].bits || (s2[i].bits == s2[j].bits && i < j);
  });
  std::vector<int> taken(s2.size(), 0);  // per first sorted slot of a run
  std::vector<char> matched(s2.size(), 0);

  Matching m;
  for (Split const& split : tree1.splits) {
    auto first = std::lower_bound(
        sorted.begin(), sorted.end(), split.bits,
        [&s2](int j, SplitBits const& bits) { return s2[j].bits < bits; });
    const std::size_t run = first - sorted.begin();
    const std::size_t slot = run + (run < sorted.size() ? taken[run] : 0);
    if (slot < sorted.size() && s2[sorted[slot]].bits == split.bits) {
      ++taken[run];
      matched[sorted[slot]] = 1;
      m.common.push_back({split.bits, split.length, s2[sorted[slot]].length});
    } else {
      m.a.bits.push_back(split.bits);
      m.a.lengths.push_back(split.length);
    }
  }
  for (std::size_t j = 0; j < s2.size(); ++j) {
    if (matched[j]) continue;
    m.b.bits.push_back(s2[j].bits);
    m.b.lengths.push_back(s2[j].length);
  }
  return m;
}

using Positions = std::vector<int>;

struct PendingPair {
  Positions a, b;
};

// Squared lengths at the given positions, as shares of their sum.
std::vector<double> squaredShares(EdgeSet const& edges, Positions const& at) {
  double total = 0;
  for (int i : at) total += edges.lengths[i] * edges.lengths[i];
  std::vector<double> share;
  share.reserve(at.size());
  for (int i : at) share.push_back(edges.lengths[i] * edges.lengths[i] / total);
  return share;
}

// Bit rows of the pair's incompatibilities, read from the rows over all of
// A and B.
Incompatibility pairIncompatibility(Incompatibility const& all,
                                    PendingPair const& pair) {
  Incompatibility sub;
  sub.wordsPerRow = static_cast<int>((pair.b.size() + 63) / 64);
  sub.rows.assign(pair.a.size() * sub.wordsPerRow, 0);
  for (std::size_t x = 0; x < pair.a.size(); ++x) {
    Word const* from = all.rows.data() + static_cast<std::size_t>(pair.a[x]) * all.wordsPerRow;
    Word* to = sub.rows.data() + x * sub.wordsPerRow;
    for (std::size_t y = 0; y < pair.b.size(); ++y) {
      const int j = pair.b[y];
      if ((from[j / 64] >> (j % 64)) & 1u) to[y / 64] |= Word{1} << (y % 64);
    }
  }
  return sub;
}

Incompatibility incompatibilityOf(EdgeSet const& a, EdgeSet const& b) {
  Incompatibility all;
  all.wordsPerRow = static_cast<int>((b.bits.size() + 63) / 64);
  all.rows.assign(a.bits.size() * all.wordsPerRow, 0);
  for (std::size_t x = 0; x < a.bits.size(); ++x) {
    Word* row = all.rows.data() + x * all.wordsPerRow;
    for (std::size_t y = 0; y < b.bits.size(); ++y) {
      if (incompatible(a.bits[x], b.bits[y])) row[y / 64] |= Word{1} << (y % 64);
    }
  }
  return all;
}

Ratio ratioOf(EdgeSet const& a, EdgeSet const& b, PendingPair const& pair) {
  Ratio r;
  for (int i : pair.a) {
    r.edgesA.push_back(a.bits[i]);
    r.lengthsA.push_back(a.lengths[i]);
  }
  for (int j : pair.b) {
    r.edgesB.push_back(b.bits[j]);
    r.lengthsB.push_back(b.lengths[j]);
  }
  return r;
}

// The pairs in the order of the ratio sequence. A pending list that only
// ever grows at its front is a stack: (a1, b1) is split further before
// (a2, b2) is looked at.
std::vector<Ratio> ratioSequence(EdgeSet const& a, EdgeSet const& b) {
  std::vector<Ratio> ratios;
  if (a.bits.empty() && b.bits.empty()) return ratios;
  const Incompatibility all = incompatibilityOf(a, b);
  std::vector<PendingPair> pending(1);
  pending[0].a.resize(a.bits.size());
  pending[0].b.resize(b.bits.size());
  std::iota(pending[0].a.begin(), pending[0].a.end(), 0);
  std::iota(pending[0].b.begin(), pending[0].b.end(), 0);

  while (!pending.empty()) {
    PendingPair pair = std::move(pending.back());
    pending.pop_back();
    if (pair.a.empty() || pair.b.empty()) {
      ratios.push_back(ratioOf(a, b, pair));
      continue;
    }
    const std::vector<double> alpha = squaredShares(a, pair.a);
    const std::vector<double> beta = squaredShares(b, pair.b);
    const VertexCover cover =
        minimumWeightCover(pairIncompatibility(all, pair), alpha, beta);
    double weight = 0;
    PendingPair first, second;  // (a1, b1), (a2, b2)
    for (std::size_t x = 0; x < pair.a.size(); ++x) {
      if (cover.inA[x]) weight += alpha[x];
      (cover.inA[x] ? first.a : second.a).push_back(pair.a[x]);
    }
    for (std::size_t y = 0; y < pair.b.size(); ++y) {
      if (cover.inB[y]) weight += beta[y];
      (cover.inB[y] ? second.b : first.b).push_back(pair.b[y]);
    }
    // A cover lighter than 1 always leaves both halves smaller than the
    // pair, except with NaN weights (non-finite lengths, or squares that
    // overflow); such a pair is kept whole rather than cut forever.
    const bool cuts = (!first.a.empty() || !first.b.empty()) &&
                      (!second.a.empty() || !second.b.empty());
    if (weight >= kFullCover || !cuts) {
      ratios.push_back(ratioOf(a, b, pair));
      continue;
    }
    pending.push_back(std::move(second));
    pending.push_back(std::move(first));
  }
  return ratios;
}

// NaN sorts last, so the order stays a strict weak ordering.
bool lowerRatio(double x, double y) {
  if (std::isnan(y)) return !std::isnan(x);
  return x < y;
}

}  // namespace

double lengthNorm(std::vector<double> const& lengths) {
  double sum = 0;
  for (double l : lengths) sum += l * l;
  return std::sqrt(sum);
}

double ratioValue(Ratio const& ratio) {
  const double b = lengthNorm(ratio.lengthsB);
  if (ratio.edgesB.empty() || b == 0)
    return std::numeric_limits<double>::infinity();
  const double a = lengthNorm(ratio.lengthsA);
  if (a == 0) return 0;
  return a / b;
}

Geodesic buildGeodesic(Tree const& tree1, Tree const& tree2) {
  Geodesic g;
  g.leafA = tree1.leafLengths;
  g.leafB = tree2.leafLengths;
  Matching m = matchCommonEdges(tree1, tree2);
  g.commonEdges = std::move(m.common);
  std::vector<Ratio> ratios = ratioSequence(m.a, m.b);

  std::vector<double> value(ratios.size());
  for (std::size_t i = 0; i < ratios.size(); ++i) value[i] = ratioValue(ratios[i]);
  std::vector<int> order(ratios.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&value](int i, int j) {
    return lowerRatio(value[i], value[j]);
  });
  g.ratios.reserve(ratios.size());
  for (int i : order) g.ratios.push_back(std::move(ratios[i]));
  return g;
}

double geodesicLength(Geodesic const& geodesic) {
  double sum = 0;
  for (Ratio const& r : geodesic.ratios) {
    const double legs = lengthNorm(r.lengthsA) + lengthNorm(r.lengthsB);
    sum += legs * legs;
  }
  for (CommonEdge const& e : geodesic.commonEdges) {
    const double d = e.lengthA - e.lengthB;
    sum += d * d;
  }
  for (std::size_t i = 0; i < geodesic.leafA.size(); ++i) {
    const double d = geodesic.leafA[i] - geodesic.leafB[i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

}  // namespace bhv
