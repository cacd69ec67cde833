// Work runs from an explicit stack. A pair is a range of permA and permB
// with a block of bit rows over its own B edges. A cut puts the covered A
// edges and the uncovered B edges (the first pair, which shrinks and grows
// first) before the others, and a pair that falls apart puts each piece's
// edges together, so every half or piece is a range again; their rows are
// read from the pair's and take its place in the arena, the half or piece
// taken next on top. Accepted ratios are appended to the sequence in order:
// the two halves of a cut one after the other, then joined where rounding
// left them out of order; the pieces of a pair one after the other, then
// merged by turn point.
#include "bhv/ratio_sequence.h"
#include "bhv/length_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace bhv {

namespace {

// Cover weights at least this close to 1 leave a pair as it is.
constexpr double kFullCover = 0.9999999999;

// kSolve: a pair; kSolvePiece: a pair known to be connected; kMark: the
// first half of cut tasks[a0] is done; kJoin: join the halves' sequences
// from a0 on (the second from a1); kMerge: merge the pieces' sequences from
// a0 on.
enum TaskKind { kSolve, kSolvePiece, kMark, kJoin, kMerge };

using Task = RatioWorkspace::Task;

std::size_t wordsFor64(int bits) { return (bits + 63) / 64; }

void setBit(Word* row, int i) { row[i / 64] |= Word{1} << (i % 64); }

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

double normOf(double const* length, std::vector<int> const& at, int begin, int end) {
  return scaledNorm(end - begin, [&](int i) { return length[at[begin + i]]; });
}

// The connected pieces of the pair's conflict graph, numbered in
// ws.pieceA and ws.pieceB: the B edges that cross nothing first (as one
// piece), then the pieces in order of their first A edge, then the A edges
// that cross nothing. A piece grows by sweeps over the A edges left: an A
// edge whose row meets the piece's B edges joins it, with its row. Returns
// the number of pieces.
int findPieces(Word const* rows, int pa, int pb, RatioWorkspace& ws) {
  const std::size_t words = wordsFor64(pb);
  ws.scratch.assign(2 * words, 0);
  Word* anyB = ws.scratch.data();
  Word* reach = anyB + words;
  ws.pieceA.assign(pa, -1);
  bool loneA = false;
  for (int x = 0; x < pa; ++x) {
    Word const* row = rows + x * words;
    Word any = 0;
    for (std::size_t w = 0; w < words; ++w) {
      anyB[w] |= row[w];
      any |= row[w];
    }
    if (!any) loneA = true;
  }
  const Word last = pb % 64 ? (Word{1} << (pb % 64)) - 1 : ~Word{0};
  bool loneB = false;
  for (std::size_t w = 0; w < words; ++w)
    loneB = loneB || anyB[w] != (w + 1 == words ? last : ~Word{0});
  int pieces = loneB ? 1 : 0;
  int left = 0;  // A edges not yet in a piece
  for (int start = 0; start < pa; ++start) {
    if (ws.pieceA[start] >= 0) continue;
    Word const* row = rows + start * words;
    if (std::all_of(row, row + words, [](Word w) { return w == 0; })) continue;
    std::copy(row, row + words, reach);
    ws.pieceA[start] = pieces;
    for (bool grew = true; grew;) {
      grew = false;
      left = 0;
      for (int x = start + 1; x < pa; ++x) {
        if (ws.pieceA[x] >= 0) continue;
        Word const* other = rows + x * words;
        Word meets = 0;
        for (std::size_t w = 0; w < words; ++w) meets |= other[w] & reach[w];
        if (!meets) {
          ++left;
          continue;
        }
        for (std::size_t w = 0; w < words; ++w) reach[w] |= other[w];
        ws.pieceA[x] = pieces;
        grew = true;
      }
    }
    if (pieces == 0 && left == 0 && !loneA && !loneB) return 1;
    ws.pieceB.resize(pb);
    for (std::size_t w = 0; w < words; ++w) {
      for (Word bits = reach[w]; bits; bits &= bits - 1)
        ws.pieceB[w * 64 + __builtin_ctzll(bits)] = pieces;
    }
    ++pieces;
  }
  ws.pieceB.resize(pb);
  for (std::size_t w = 0; w < words; ++w) {  // B edges that cross nothing
    for (Word bits = ~anyB[w] & (w + 1 == words ? last : ~Word{0}); bits; bits &= bits - 1)
      ws.pieceB[w * 64 + __builtin_ctzll(bits)] = 0;
  }
  if (loneA) {
    for (int x = 0; x < pa; ++x) {
      if (ws.pieceA[x] < 0) ws.pieceA[x] = pieces;
    }
    ++pieces;
  }
  return pieces;
}

// Puts the entries of perm[0 .. n) in order of their group, each group
// keeping its order; group g then starts at start[g], and place[i] is
// entry i's place within its group.
void groupBy(int* perm, int n, std::vector<int> const& group, int groups,
             std::vector<int>& start, std::vector<int>& place, RatioWorkspace& ws) {
  start.assign(groups + 1, 0);
  for (int i = 0; i < n; ++i) ++start[group[i] + 1];
  for (int g = 0; g < groups; ++g) start[g + 1] += start[g];
  ws.next.assign(start.begin(), start.end() - 1);
  ws.moved.resize(n);
  place.resize(n);
  for (int i = 0; i < n; ++i) {
    const int at = ws.next[group[i]]++;
    place[i] = at - start[group[i]];
    ws.moved[at] = perm[i];
  }
  std::copy(ws.moved.begin(), ws.moved.end(), perm);
}

// The rows of each group of a pair (its A edges with pieceA = g over its B
// edges with pieceB = g, in their order), which replace the pair's block in
// the arena: group 0, taken next, on top. Pushes a solve task per group,
// the last group first.
void pushGroups(Task const& pair, int groups, int kind, RatioWorkspace& ws) {
  const int pa = pair.a1 - pair.a0, pb = pair.b1 - pair.b0;
  const std::size_t words = wordsFor64(pb);
  ws.blockAt.resize(groups + 1);
  std::size_t size = 0;
  for (int g = groups - 1; g >= 0; --g) {
    ws.blockAt[g] = static_cast<int>(size);
    size += (ws.startA[g + 1] - ws.startA[g]) * wordsFor64(ws.startB[g + 1] - ws.startB[g]);
  }
  ws.scratch.assign(size + groups * words, 0);
  Word* groupB = ws.scratch.data() + size;  // each group's B edges as a bit row
  for (int y = 0; y < pb; ++y) setBit(groupB + ws.pieceB[y] * words, y);
  Word const* rows = ws.arena.data() + pair.rows;
  for (int x = 0; x < pa; ++x) {
    const int g = ws.pieceA[x];
    const std::size_t width = wordsFor64(ws.startB[g + 1] - ws.startB[g]);
    Word* to = ws.scratch.data() + ws.blockAt[g] + ws.placeA[x] * width;
    Word const* from = rows + x * words;
    Word const* mask = groupB + g * words;
    for (std::size_t w = 0; w < words; ++w) {
      for (Word bits = from[w] & mask[w]; bits; bits &= bits - 1)
        setBit(to, ws.placeB[w * 64 + __builtin_ctzll(bits)]);
    }
  }
  ws.arena.resize(pair.rows + size);
  std::copy(ws.scratch.begin(), ws.scratch.begin() + size, ws.arena.begin() + pair.rows);
  for (int g = groups - 1; g >= 0; --g) {
    ws.tasks.push_back({kind, pair.a0 + ws.startA[g], pair.a0 + ws.startA[g + 1],
                        pair.b0 + ws.startB[g], pair.b0 + ws.startB[g + 1],
                        pair.rows + ws.blockAt[g]});
  }
}

SequenceRatio ratioOver(int a0, int a1, int b0, int b1, double const* lengthA,
                        double const* lengthB, RatioWorkspace const& ws) {
  SequenceRatio r;
  r.a0 = a0;
  r.a1 = a1;
  r.b0 = b0;
  r.b1 = b1;
  r.normA = normOf(lengthA, ws.outA, a0, a1);
  r.normB = normOf(lengthB, ws.outB, b0, b1);
  r.turn = turnOf(r.normA, r.normB);
  r.rank = 0;
  return r;
}

// The pair becomes a ratio of the sequence, and its block is freed.
void accept(Task const& pair, double const* lengthA, double const* lengthB,
            RatioWorkspace& ws) {
  const int a0 = static_cast<int>(ws.outA.size()), b0 = static_cast<int>(ws.outB.size());
  ws.outA.insert(ws.outA.end(), ws.permA.begin() + pair.a0, ws.permA.begin() + pair.a1);
  ws.outB.insert(ws.outB.end(), ws.permB.begin() + pair.b0, ws.permB.begin() + pair.b1);
  ws.sequence.push_back(ratioOver(a0, static_cast<int>(ws.outA.size()), b0,
                                  static_cast<int>(ws.outB.size()), lengthA, lengthB, ws));
  ws.arena.resize(pair.rows);
}

// Appends out[r0 .. r1) then out[s0 .. s1); returns where they begin.
int appendJoined(std::vector<int>& out, int r0, int r1, int s0, int s1) {
  const int begin = static_cast<int>(out.size());
  out.resize(begin + (r1 - r0) + (s1 - s0));
  std::copy(out.begin() + r0, out.begin() + r1, out.begin() + begin);
  std::copy(out.begin() + s0, out.begin() + s1, out.begin() + begin + (r1 - r0));
  return begin;
}

SequenceRatio joined(SequenceRatio const& first, SequenceRatio const& second,
                     double const* lengthA, double const* lengthB, RatioWorkspace& ws) {
  const int a0 = appendJoined(ws.outA, first.a0, first.a1, second.a0, second.a1);
  const int b0 = appendJoined(ws.outB, first.b0, first.b1, second.b0, second.b1);
  return ratioOver(a0, static_cast<int>(ws.outA.size()), b0, static_cast<int>(ws.outB.size()),
                   lengthA, lengthB, ws);
}

// The cuts yield the ratios in ascending order; rounding (covers of nearly
// equal weight, or squared shares of very different size) can leave a
// neighbour out of order by a hair. Reordering would let a B edge appear
// while an A edge it conflicts with is still there, so out-of-order
// neighbours are joined instead: every ratio of the sequence stays
// compatible with the ones around it, and the points of the geodesic, which
// read the same turn points, are trees. A NaN turn point (non-finite
// lengths) is left where it is. The halves' sequences, sequence[from ..
// boundary) and sequence[boundary ..), are each in order already.
void joinOutOfOrder(int from, int boundary, double const* lengthA, double const* lengthB,
                    RatioWorkspace& ws) {
  std::vector<SequenceRatio>& seq = ws.sequence;
  const std::size_t first = from;
  std::size_t kept = boundary;
  for (std::size_t r = boundary; r < seq.size(); ++r) {
    seq[kept++] = seq[r];
    while (kept - 1 > first && seq[kept - 1].turn < seq[kept - 2].turn) {
      seq[kept - 2] = joined(seq[kept - 2], seq[kept - 1], lengthA, lengthB, ws);
      --kept;
    }
  }
  seq.resize(kept);
}

// NaN turn points (non-finite lengths) sort last.
double sortKey(double turn) {
  return std::isnan(turn) ? std::numeric_limits<double>::infinity() : turn;
}

// The pieces' sequences, one after the other from `from` on, merged by turn
// point, ties in their order.
void mergeByTurn(int from, RatioWorkspace& ws) {
  for (std::size_t r = from; r < ws.sequence.size(); ++r) ws.sequence[r].rank = static_cast<int>(r);
  std::sort(ws.sequence.begin() + from, ws.sequence.end(),
            [](SequenceRatio const& x, SequenceRatio const& y) {
              const double tx = sortKey(x.turn), ty = sortKey(y.turn);
              if (tx != ty) return tx < ty;
              return x.rank < y.rank;
            });
}

// Every A edge crosses every B edge: a cover holds all of A or all of B and
// weighs 1. Only for positive finite shares, which the flow would read the
// same way; others go through the flow.
bool completeConflicts(Word const* rows, int pa, int pb, RatioWorkspace const& ws) {
  for (int x = 0; x < pa; ++x) {
    if (!(ws.alpha[x] > 0 && ws.alpha[x] <= 1)) return false;
  }
  for (int y = 0; y < pb; ++y) {
    if (!(ws.beta[y] > 0 && ws.beta[y] <= 1)) return false;
  }
  const std::size_t words = wordsFor64(pb);
  const Word last = pb % 64 ? (Word{1} << (pb % 64)) - 1 : ~Word{0};
  for (int x = 0; x < pa; ++x) {
    Word const* row = rows + x * words;
    for (std::size_t w = 0; w < words; ++w) {
      if (row[w] != (w + 1 == words ? last : ~Word{0})) return false;
    }
  }
  return true;
}

// A pair falling apart becomes its pieces, solved first to last and then
// merged.
void splitIntoPieces(Task const& pair, int pieces, RatioWorkspace& ws) {
  groupBy(ws.permA.data() + pair.a0, pair.a1 - pair.a0, ws.pieceA, pieces, ws.startA,
          ws.placeA, ws);
  groupBy(ws.permB.data() + pair.b0, pair.b1 - pair.b0, ws.pieceB, pieces, ws.startB,
          ws.placeB, ws);
  ws.tasks.push_back({kMerge, static_cast<int>(ws.sequence.size()), 0, 0, 0, 0});
  pushGroups(pair, pieces, kSolvePiece, ws);
}

// The pair cut at its cover: (a1, b1) = (covered A, uncovered B) first,
// then (a2, b2) = the rest; the halves' sequences are joined once both are
// done.
void cutAtCover(Task const& pair, RatioWorkspace& ws) {
  const int pa = pair.a1 - pair.a0, pb = pair.b1 - pair.b0;
  ws.pieceA.resize(pa);
  ws.pieceB.resize(pb);
  for (int x = 0; x < pa; ++x) ws.pieceA[x] = ws.inA[x] ? 0 : 1;
  for (int y = 0; y < pb; ++y) ws.pieceB[y] = ws.inB[y] ? 1 : 0;
  groupBy(ws.permA.data() + pair.a0, pa, ws.pieceA, 2, ws.startA, ws.placeA, ws);
  groupBy(ws.permB.data() + pair.b0, pb, ws.pieceB, 2, ws.startB, ws.placeB, ws);
  const int join = static_cast<int>(ws.tasks.size());
  ws.tasks.push_back({kJoin, static_cast<int>(ws.sequence.size()), -1, 0, 0, 0});
  pushGroups(pair, 2, kSolve, ws);
  // between the halves' tasks: the mark that the first half is done
  const Task first = ws.tasks.back();
  ws.tasks.back() = {kMark, join, 0, 0, 0, 0};
  ws.tasks.push_back(first);
}

// One pair: accepted as a ratio, cut in two at a cover lighter than 1, or
// taken apart into its pieces.
void solve(Task const& pair, double const* lengthA, double const* lengthB,
           RatioWorkspace& ws) {
  const int pa = pair.a1 - pair.a0, pb = pair.b1 - pair.b0;
  if (pa == 0 || pb == 0) {
    accept(pair, lengthA, lengthB, ws);
    return;
  }
  if (pair.kind == kSolve) {
    const int pieces = findPieces(ws.arena.data() + pair.rows, pa, pb, ws);
    if (pieces > 1) {
      splitIntoPieces(pair, pieces, ws);
      return;
    }
  }
  Word const* rows = ws.arena.data() + pair.rows;
  squaredShares(lengthA, ws.permA.data() + pair.a0, pa, ws.alpha);
  squaredShares(lengthB, ws.permB.data() + pair.b0, pb, ws.beta);
  if (completeConflicts(rows, pa, pb, ws)) {
    accept(pair, lengthA, lengthB, ws);
    return;
  }
  ws.inA.resize(pa);
  ws.inB.resize(pb);
  minimumWeightCover(rows, pa, pb, ws.alpha.data(), ws.beta.data(), ws.flow, ws.inA.data(),
                     ws.inB.data());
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
  // A cover lighter than 1 always leaves both halves smaller than the pair,
  // except with NaN weights (non-finite lengths, or squares that overflow);
  // such a pair is kept whole rather than cut forever.
  const bool cuts = (coveredA > 0 || coveredB < pb) && (coveredA < pa || coveredB > 0);
  if (weight >= kFullCover || !cuts) {
    accept(pair, lengthA, lengthB, ws);
    return;
  }
  cutAtCover(pair, ws);
}

}  // namespace

void partRatios(Word const* rows, int p, int q, double const* lengthA,
                double const* lengthB, RatioWorkspace& ws) {
  ws.permA.resize(p);
  ws.permB.resize(q);
  std::iota(ws.permA.begin(), ws.permA.end(), 0);
  std::iota(ws.permB.begin(), ws.permB.end(), 0);
  ws.sequence.clear();
  ws.outA.clear();
  ws.outB.clear();
  ws.arena.assign(rows, rows + p * wordsFor64(q));
  ws.tasks.assign(1, {kSolve, 0, p, 0, q, 0});
  while (!ws.tasks.empty()) {
    const Task task = ws.tasks.back();
    ws.tasks.pop_back();
    switch (task.kind) {
      case kSolve:
      case kSolvePiece:
        solve(task, lengthA, lengthB, ws);
        break;
      case kMark:
        ws.tasks[task.a0].a1 = static_cast<int>(ws.sequence.size());
        break;
      case kJoin:
        joinOutOfOrder(task.a0, task.a1, lengthA, lengthB, ws);
        break;
      case kMerge:
        mergeByTurn(task.a0, ws);
        break;
    }
  }
}

}  // namespace bhv
