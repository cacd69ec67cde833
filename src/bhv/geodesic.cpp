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
#include <cstdint>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>

namespace bhv {

namespace {

// Cover weights at least this close to 1 leave a pair as it is.
constexpr double kFullCover = 0.9999999999;

// Neither holds the other and they share a tip (both are stored by the side
// away from tip 1, so together they never cover every tip).
bool incompatible(Word const* x, Word const* y, std::size_t nWords) {
  Word xOutsideY = 0, yOutsideX = 0, shared = 0;
  for (std::size_t w = 0; w < nWords; ++w) {
    xOutsideY |= x[w] & ~y[w];
    yOutsideX |= y[w] & ~x[w];
    shared |= x[w] & y[w];
  }
  return xOutsideY && yOutsideX && shared;
}

// The splits of one tree that the other does not carry, in tree order.
using EdgeSet = std::vector<Split const*>;

// Common edges as (split of tree 1, split of tree 2), in tree 1's order.
struct Matching {
  std::vector<std::pair<Split const*, Split const*>> common;
  EdgeSet a, b;
};

// A 64-bit digest of a split's words, to sort and look up splits by.
std::uint64_t digest(SplitBits const& bits) {
  std::uint64_t h = 0x9e3779b97f4a7c15u;
  for (Word w : bits) {
    h ^= w;
    h *= 0xff51afd7ed558ccdu;
    h ^= h >> 33;
  }
  return h;
}

// Each split of tree 1, in order, takes the first not yet matched split of
// tree 2 (in tree 2's order) with the same bits. Tree 2's splits are sorted
// by digest and position, so equal splits sit together in tree order.
Matching matchCommonEdges(Tree const& tree1, Tree const& tree2) {
  std::vector<Split> const& s2 = tree2.splits;
  std::vector<std::pair<std::uint64_t, int>> sorted(s2.size());
  for (std::size_t j = 0; j < s2.size(); ++j)
    sorted[j] = {digest(s2[j].bits), static_cast<int>(j)};
  std::sort(sorted.begin(), sorted.end());
  std::vector<char> matched(s2.size(), 0);

  Matching m;
  m.common.reserve(tree1.splits.size());
  m.a.reserve(tree1.splits.size());
  m.b.reserve(s2.size());
  for (Split const& split : tree1.splits) {
    const std::uint64_t key = digest(split.bits);
    int partner = -1;
    for (auto it = std::lower_bound(sorted.begin(), sorted.end(),
                                    std::make_pair(key, -1));
         it != sorted.end() && it->first == key; ++it) {
      if (!matched[it->second] && s2[it->second].bits == split.bits) {
        partner = it->second;
        break;
      }
    }
    if (partner >= 0) {
      matched[partner] = 1;
      m.common.push_back({&split, &s2[partner]});
    } else {
      m.a.push_back(&split);
    }
  }
  for (std::size_t j = 0; j < s2.size(); ++j) {
    if (!matched[j]) m.b.push_back(&s2[j]);
  }
  return m;
}

using Positions = std::vector<int>;

struct PendingPair {
  Positions a, b;
};

// Squared lengths at the given positions, as shares of their sum.
void squaredShares(EdgeSet const& edges, Positions const& at,
                   std::vector<double>& share) {
  double total = 0;
  for (int i : at) total += edges[i]->length * edges[i]->length;
  share.clear();
  for (int i : at) share.push_back(edges[i]->length * edges[i]->length / total);
}

// Bit rows of the pair's incompatibilities, read from the rows over all of
// A and B.
void pairIncompatibility(Incompatibility const& all, PendingPair const& pair,
                         Incompatibility& sub) {
  const std::size_t q = pair.b.size();
  sub.wordsPerRow = static_cast<int>((q + 63) / 64);
  sub.rows.assign(pair.a.size() * sub.wordsPerRow, 0);
  for (std::size_t x = 0; x < pair.a.size(); ++x) {
    Word const* from = all.rows.data() + static_cast<std::size_t>(pair.a[x]) * all.wordsPerRow;
    Word* to = sub.rows.data() + x * sub.wordsPerRow;
    for (std::size_t y0 = 0; y0 < q; y0 += 64) {
      const std::size_t end = std::min(q, y0 + 64);
      Word word = 0;
      for (std::size_t y = y0; y < end; ++y) {
        const unsigned j = pair.b[y];
        word |= ((from[j / 64] >> (j % 64)) & 1u) << (y - y0);
      }
      to[y0 / 64] = word;
    }
  }
}

// The splits' words laid out one after another.
std::vector<Word> packedBits(EdgeSet const& edges, std::size_t nWords) {
  std::vector<Word> packed;
  packed.reserve(edges.size() * nWords);
  for (Split const* split : edges)
    packed.insert(packed.end(), split->bits.begin(), split->bits.end());
  return packed;
}

Incompatibility incompatibilityOf(EdgeSet const& a, EdgeSet const& b) {
  Incompatibility all;
  all.wordsPerRow = static_cast<int>((b.size() + 63) / 64);
  all.rows.assign(a.size() * all.wordsPerRow, 0);
  if (a.empty() || b.empty()) return all;
  const std::size_t nWords = a[0]->bits.size();
  const std::vector<Word> bitsA = packedBits(a, nWords);
  const std::vector<Word> bitsB = packedBits(b, nWords);
  for (std::size_t x = 0; x < a.size(); ++x) {
    Word* row = all.rows.data() + x * all.wordsPerRow;
    Word const* split = bitsA.data() + x * nWords;
    for (std::size_t y = 0; y < b.size(); ++y) {
      if (incompatible(split, bitsB.data() + y * nWords, nWords))
        row[y / 64] |= Word{1} << (y % 64);
    }
  }
  return all;
}

Ratio ratioOf(EdgeSet const& a, EdgeSet const& b, PendingPair const& pair) {
  Ratio r;
  r.edgesA.reserve(pair.a.size());
  r.lengthsA.reserve(pair.a.size());
  r.edgesB.reserve(pair.b.size());
  r.lengthsB.reserve(pair.b.size());
  for (int i : pair.a) {
    r.edgesA.push_back(a[i]->bits);
    r.lengthsA.push_back(a[i]->length);
  }
  for (int j : pair.b) {
    r.edgesB.push_back(b[j]->bits);
    r.lengthsB.push_back(b[j]->length);
  }
  return r;
}

// The pairs in the order of the ratio sequence. A pending list that only
// ever grows at its front is a stack: (a1, b1) is split further before
// (a2, b2) is looked at.
std::vector<PendingPair> ratioSequence(EdgeSet const& a, EdgeSet const& b) {
  std::vector<PendingPair> ratios;
  if (a.empty() && b.empty()) return ratios;
  const Incompatibility all = incompatibilityOf(a, b);
  std::vector<PendingPair> pending(1);
  pending[0].a.resize(a.size());
  pending[0].b.resize(b.size());
  std::iota(pending[0].a.begin(), pending[0].a.end(), 0);
  std::iota(pending[0].b.begin(), pending[0].b.end(), 0);

  Incompatibility local;
  std::vector<double> alpha, beta;
  FlowBuffers buffers;
  while (!pending.empty()) {
    PendingPair pair = std::move(pending.back());
    pending.pop_back();
    if (pair.a.empty() || pair.b.empty()) {
      ratios.push_back(std::move(pair));
      continue;
    }
    squaredShares(a, pair.a, alpha);
    squaredShares(b, pair.b, beta);
    const bool whole = pair.a.size() == a.size() && pair.b.size() == b.size();
    if (!whole) pairIncompatibility(all, pair, local);
    const VertexCover cover =
        minimumWeightCover(whole ? all : local, alpha, beta, buffers);
    double weight = 0;
    PendingPair first, second;  // (a1, b1), (a2, b2)
    for (PendingPair* half : {&first, &second}) {
      half->a.reserve(pair.a.size());
      half->b.reserve(pair.b.size());
    }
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
      ratios.push_back(std::move(pair));
      continue;
    }
    pending.push_back(std::move(second));
    pending.push_back(std::move(first));
  }
  return ratios;
}

// ||A|| and ||B|| of a pair, summed as lengthNorm sums a ratio's lengths.
double normAt(EdgeSet const& edges, Positions const& at) {
  double sum = 0;
  for (int i : at) sum += edges[i]->length * edges[i]->length;
  return std::sqrt(sum);
}

// The turn point of a pair, as turnPoint computes it on its ratio.
double pairTurn(EdgeSet const& a, EdgeSet const& b, PendingPair const& pair) {
  const double na = normAt(a, pair.a);
  const double nb = normAt(b, pair.b);
  return na + nb > 0 ? na / (na + nb) : 0;
}

// The cuts yield the ratios in ascending order; rounding (covers of nearly
// equal weight, or squared shares of very different size) can leave a
// neighbour out of order by a hair. Reordering would let a B edge appear
// while an A edge it conflicts with is still there, so out-of-order
// neighbours are joined instead: every ratio of the sequence stays
// compatible with the ones around it, and treeAt, which reads the same turn
// points, walks through trees only. A NaN turn point (non-finite lengths)
// is left where it is.
std::vector<PendingPair> ascendingRatios(EdgeSet const& a, EdgeSet const& b,
                                         std::vector<PendingPair>&& ratios) {
  std::vector<PendingPair> out;
  std::vector<double> turn;
  out.reserve(ratios.size());
  turn.reserve(ratios.size());
  for (PendingPair& r : ratios) {
    out.push_back(std::move(r));
    turn.push_back(pairTurn(a, b, out.back()));
    while (out.size() > 1 && turn.back() < turn[turn.size() - 2]) {
      PendingPair last = std::move(out.back());
      out.pop_back();
      turn.pop_back();
      PendingPair& into = out.back();
      into.a.insert(into.a.end(), last.a.begin(), last.a.end());
      into.b.insert(into.b.end(), last.b.begin(), last.b.end());
      turn.back() = pairTurn(a, b, into);
    }
  }
  return out;
}

// The ratio sequence of two trees as positions in their non-common splits.
struct PairSequence {
  Matching matching;
  std::vector<PendingPair> ratios;
};

bool subset(SplitBits const& x, SplitBits const& y) {
  for (std::size_t w = 0; w < x.size(); ++w) {
    if (x[w] & ~y[w]) return false;
  }
  return true;
}

int tipCount(SplitBits const& bits) {
  int count = 0;
  for (Word w : bits) count += __builtin_popcountll(w);
  return count;
}

// The common splits cut both trees into the same parts: a non-common edge
// lies in the part of the smallest common split that holds it (part 0 when
// none does). Edges of different parts never conflict, so each part has a
// ratio sequence of its own, and the geodesic runs them side by side.
struct Parts {
  int count = 1;
  std::vector<int> ofA, ofB;
};

Parts partsOf(Matching const& m) {
  Parts parts;
  parts.ofA.assign(m.a.size(), 0);
  parts.ofB.assign(m.b.size(), 0);
  if (m.common.empty() || m.a.empty() || m.b.empty()) return parts;
  std::vector<std::pair<int, int>> bySize;  // (tips, common edge), smallest first
  bySize.reserve(m.common.size());
  for (std::size_t k = 0; k < m.common.size(); ++k)
    bySize.push_back({tipCount(m.common[k].first->bits), static_cast<int>(k)});
  std::sort(bySize.begin(), bySize.end());
  std::vector<int> partOfCommon(m.common.size(), -1);
  auto place = [&](Split const* edge) {
    const int tips = tipCount(edge->bits);
    // only larger common splits can hold it
    for (auto it = std::upper_bound(bySize.begin(), bySize.end(),
                                    std::make_pair(tips, std::numeric_limits<int>::max()));
         it != bySize.end(); ++it) {
      const int k = it->second;
      if (!subset(edge->bits, m.common[k].first->bits)) continue;
      if (partOfCommon[k] < 0) partOfCommon[k] = parts.count++;
      return partOfCommon[k];
    }
    return 0;
  };
  for (std::size_t x = 0; x < m.a.size(); ++x) parts.ofA[x] = place(m.a[x]);
  for (std::size_t y = 0; y < m.b.size(); ++y) parts.ofB[y] = place(m.b[y]);
  return parts;
}

// NaN turn points (non-finite lengths) sort last.
double sortKey(double turn) {
  return std::isnan(turn) ? std::numeric_limits<double>::infinity() : turn;
}

PairSequence pairSequence(Tree const& tree1, Tree const& tree2) {
  PairSequence seq{matchCommonEdges(tree1, tree2), {}};
  EdgeSet const& a = seq.matching.a;
  EdgeSet const& b = seq.matching.b;
  const Parts parts = partsOf(seq.matching);
  if (parts.count == 1) {
    seq.ratios = ascendingRatios(a, b, ratioSequence(a, b));
    return seq;
  }
  // Each part's sequence in its own positions, taken back to those of a and
  // b; then all parts' ratios by turn point, each part keeping its order.
  struct Placed {
    double turn;
    int part, rank;
    PendingPair pair;
  };
  std::vector<Placed> placed;
  for (int part = 0; part < parts.count; ++part) {
    EdgeSet partA, partB;
    Positions fromA, fromB;
    for (std::size_t x = 0; x < a.size(); ++x) {
      if (parts.ofA[x] != part) continue;
      partA.push_back(a[x]);
      fromA.push_back(static_cast<int>(x));
    }
    for (std::size_t y = 0; y < b.size(); ++y) {
      if (parts.ofB[y] != part) continue;
      partB.push_back(b[y]);
      fromB.push_back(static_cast<int>(y));
    }
    std::vector<PendingPair> local =
        ascendingRatios(partA, partB, ratioSequence(partA, partB));
    for (std::size_t r = 0; r < local.size(); ++r) {
      PendingPair& pair = local[r];
      for (int& i : pair.a) i = fromA[i];
      for (int& j : pair.b) j = fromB[j];
      placed.push_back({sortKey(pairTurn(a, b, pair)), part, static_cast<int>(r),
                        std::move(pair)});
    }
  }
  std::sort(placed.begin(), placed.end(), [](Placed const& x, Placed const& y) {
    if (x.turn != y.turn) return x.turn < y.turn;
    if (x.part != y.part) return x.part < y.part;
    return x.rank < y.rank;
  });
  seq.ratios.reserve(placed.size());
  for (Placed& p : placed) seq.ratios.push_back(std::move(p.pair));
  return seq;
}

}  // namespace

double lengthNorm(std::vector<double> const& lengths) {
  double sum = 0;
  for (double l : lengths) sum += l * l;
  return std::sqrt(sum);
}

double turnPoint(Ratio const& ratio) {
  const double a = lengthNorm(ratio.lengthsA);
  const double b = lengthNorm(ratio.lengthsB);
  return a + b > 0 ? a / (a + b) : 0;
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
  const PairSequence seq = pairSequence(tree1, tree2);
  g.commonEdges.reserve(seq.matching.common.size());
  for (auto const& [x, y] : seq.matching.common)
    g.commonEdges.push_back({x->bits, x->length, y->length});
  g.ratios.reserve(seq.ratios.size());
  for (PendingPair const& pair : seq.ratios)
    g.ratios.push_back(ratioOf(seq.matching.a, seq.matching.b, pair));
  return g;
}

// The sums of geodesicLength in its order, without copying a split.
double geodesicDistance(Tree const& tree1, Tree const& tree2) {
  const PairSequence seq = pairSequence(tree1, tree2);
  double sum = 0;
  for (PendingPair const& pair : seq.ratios) {
    const double legs = normAt(seq.matching.a, pair.a) + normAt(seq.matching.b, pair.b);
    sum += legs * legs;
  }
  for (auto const& [x, y] : seq.matching.common) {
    const double d = x->length - y->length;
    sum += d * d;
  }
  for (std::size_t i = 0; i < tree1.leafLengths.size(); ++i) {
    const double d = tree1.leafLengths[i] - tree2.leafLengths[i];
    sum += d * d;
  }
  return std::sqrt(sum);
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
