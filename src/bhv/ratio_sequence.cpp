// Pairs are ranges of permA and permB. A cut puts the covered A edges and
// the uncovered B edges (the first pair, which shrinks and grows first)
// before the others, so the pairs of the sequence lie side by side in the
// order they are accepted, and joining neighbours joins their ranges.
#include "bhv/ratio_sequence.h"
#include "bhv/length_scale.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace bhv {

namespace {

// Cover weights at least this close to 1 leave a pair as it is.
constexpr double kFullCover = 0.9999999999;

int wordsFor64(int bits) { return (bits + 63) / 64; }

// Squared lengths at perm[0 .. n) as shares of their sum.
void squaredShares(double const* length, int const* perm, int n, std::vector<double>& share) {
  const LengthScale scale =
      scaleFor(largestOf(n, [&](int i) { return length[perm[i]]; }));
  double total = 0;
  for (int i = 0; i < n; ++i) {
    const double l = length[perm[i]] * scale.down;
    total += l * l;
  }
  share.resize(n);
  for (int i = 0; i < n; ++i) {
    const double l = length[perm[i]] * scale.down;
    share[i] = l * l / total;
  }
}

double normOf(double const* length, int const* perm, int begin, int end) {
  return scaledNorm(end - begin, [&](int i) { return length[perm[begin + i]]; });
}

// The pair's rows over its own B edges, read from the part's rows.
void pairRows(Word const* rows, int q, RatioWorkspace::Pending const& pair,
              RatioWorkspace& ws) {
  const int pa = pair.a1 - pair.a0, pb = pair.b1 - pair.b0;
  const std::size_t words = wordsFor64(q), subWords = wordsFor64(pb);
  ws.sub.assign(pa * subWords, 0);
  for (int j = 0; j < pb; ++j) ws.indexB[ws.permB[pair.b0 + j]] = j;
  for (int i = 0; i < pa; ++i) {
    Word const* from = rows + ws.permA[pair.a0 + i] * words;
    Word* to = ws.sub.data() + i * subWords;
    for (std::size_t w = 0; w < words; ++w) {
      for (Word bits = from[w]; bits; bits &= bits - 1) {
        const int j = ws.indexB[w * 64 + __builtin_ctzll(bits)];
        if (j >= 0) to[j / 64] |= Word{1} << (j % 64);
      }
    }
  }
  for (int j = 0; j < pb; ++j) ws.indexB[ws.permB[pair.b0 + j]] = -1;
}

// Puts the entries of perm[0 .. n) whose flag equals `front` first, each
// group in its order.
void partition(int* perm, int n, std::vector<char> const& flag, char front,
               std::vector<int>& moved) {
  moved.clear();
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if ((flag[i] != 0) == (front != 0))
      perm[kept++] = perm[i];
    else
      moved.push_back(perm[i]);
  }
  std::copy(moved.begin(), moved.end(), perm + kept);
}

void accept(RatioWorkspace::Pending const& pair, RatioWorkspace& ws) {
  ws.endA.push_back(pair.a1);
  ws.endB.push_back(pair.b1);
}

// Cuts the stack's pairs until each is accepted; a pending list that only
// ever grows at its front is a stack, so (a1, b1) is cut further before
// (a2, b2) is looked at.
void cutPairs(Word const* rows, int p, int q, double const* lengthA,
              double const* lengthB, RatioWorkspace& ws) {
  ws.pending.assign(1, {0, p, 0, q});
  ws.indexB.assign(q, -1);
  while (!ws.pending.empty()) {
    const RatioWorkspace::Pending pair = ws.pending.back();
    ws.pending.pop_back();
    const int pa = pair.a1 - pair.a0, pb = pair.b1 - pair.b0;
    if (pa == 0 || pb == 0) {
      accept(pair, ws);
      continue;
    }
    squaredShares(lengthA, ws.permA.data() + pair.a0, pa, ws.alpha);
    squaredShares(lengthB, ws.permB.data() + pair.b0, pb, ws.beta);
    const bool whole = pa == p && pb == q;
    if (!whole) pairRows(rows, q, pair, ws);
    ws.inA.resize(pa);
    ws.inB.resize(pb);
    minimumWeightCover(whole ? rows : ws.sub.data(), pa, pb, ws.alpha.data(),
                       ws.beta.data(), ws.flow, ws.inA.data(), ws.inB.data());
    double weight = 0;
    int coveredA = 0, coveredB = 0;
    for (int x = 0; x < pa; ++x) {
      if (ws.inA[x]) weight += ws.alpha[x];
      coveredA += ws.inA[x] != 0;
    }
    for (int y = 0; y < pb; ++y) {
      if (ws.inB[y]) weight += ws.beta[y];
      coveredB += ws.inB[y] != 0;
    }
    // (a1, b1) = (covered A, uncovered B), (a2, b2) the rest. A cover
    // lighter than 1 always leaves both halves smaller than the pair,
    // except with NaN weights (non-finite lengths, or squares that
    // overflow); such a pair is kept whole rather than cut forever.
    const bool cuts = (coveredA > 0 || coveredB < pb) && (coveredA < pa || coveredB > 0);
    if (weight >= kFullCover || !cuts) {
      accept(pair, ws);
      continue;
    }
    partition(ws.permA.data() + pair.a0, pa, ws.inA, 1, ws.moved);
    partition(ws.permB.data() + pair.b0, pb, ws.inB, 0, ws.moved);
    const int a = pair.a0 + coveredA, b = pair.b0 + (pb - coveredB);
    ws.pending.push_back({a, pair.a1, b, pair.b1});
    ws.pending.push_back({pair.a0, a, pair.b0, b});
  }
}

// The cuts yield the ratios in ascending order; rounding (covers of nearly
// equal weight, or squared shares of very different size) can leave a
// neighbour out of order by a hair. Reordering would let a B edge appear
// while an A edge it conflicts with is still there, so out-of-order
// neighbours are joined instead: every ratio of the sequence stays
// compatible with the ones around it, and the points of the geodesic, which
// read the same turn points, are trees. A NaN turn point (non-finite
// lengths) is left where it is.
void joinOutOfOrder(double const* lengthA, double const* lengthB, RatioWorkspace& ws) {
  const std::size_t n = ws.endA.size();
  ws.normA.clear();
  ws.normB.clear();
  ws.turn.clear();
  std::size_t kept = 0;
  for (std::size_t r = 0; r < n; ++r) {
    const int a0 = kept ? ws.endA[kept - 1] : 0, b0 = kept ? ws.endB[kept - 1] : 0;
    ws.endA[kept] = ws.endA[r];
    ws.endB[kept] = ws.endB[r];
    const double na = normOf(lengthA, ws.permA.data(), a0, ws.endA[kept]);
    const double nb = normOf(lengthB, ws.permB.data(), b0, ws.endB[kept]);
    ws.normA.push_back(na);
    ws.normB.push_back(nb);
    ws.turn.push_back(turnOf(na, nb));
    ++kept;
    while (kept > 1 && ws.turn[kept - 1] < ws.turn[kept - 2]) {
      ws.endA[kept - 2] = ws.endA[kept - 1];
      ws.endB[kept - 2] = ws.endB[kept - 1];
      --kept;
      ws.normA.pop_back();
      ws.normB.pop_back();
      ws.turn.pop_back();
      const int from = kept > 1 ? ws.endA[kept - 2] : 0;
      const int fromB = kept > 1 ? ws.endB[kept - 2] : 0;
      ws.normA.back() = normOf(lengthA, ws.permA.data(), from, ws.endA[kept - 1]);
      ws.normB.back() = normOf(lengthB, ws.permB.data(), fromB, ws.endB[kept - 1]);
      ws.turn.back() = turnOf(ws.normA.back(), ws.normB.back());
    }
  }
  ws.endA.resize(kept);
  ws.endB.resize(kept);
}

}  // namespace

void partRatios(Word const* rows, int p, int q, double const* lengthA,
                double const* lengthB, RatioWorkspace& ws) {
  ws.permA.resize(p);
  ws.permB.resize(q);
  std::iota(ws.permA.begin(), ws.permA.end(), 0);
  std::iota(ws.permB.begin(), ws.permB.end(), 0);
  ws.endA.clear();
  ws.endB.clear();
  cutPairs(rows, p, q, lengthA, lengthB, ws);
  joinOutOfOrder(lengthA, lengthB, ws);
}

}  // namespace bhv
