// The ratio sequence of one part (Owen and Provan): the part's tree-1 edges
// A and tree-2 edges B start as one pair, and a pair is cut at a
// minimum-weight vertex cover of its conflict graph, weighted by squared
// lengths, until every cover weighs 1. A pair whose conflict graph falls
// apart is solved one connected piece at a time: pieces never conflict, so
// their sequences are merged by turn point.
#ifndef PALVETRA_BHV_RATIO_SEQUENCE_H
#define PALVETRA_BHV_RATIO_SEQUENCE_H

#include "bhv/bhv_tree.h"
#include "bhv/vertex_cover.h"

#include <cstddef>
#include <vector>

namespace bhv {

// A ratio of the sequence: A edges outA[a0 .. a1) and B edges outB[b0 ..
// b1) (local indices, each side in ascending order).
struct SequenceRatio {
  int a0, a1, b0, b1;
  double normA, normB, turn;
  int rank;  // scratch: its place before a merge by turn
};

struct RatioWorkspace {
  std::vector<SequenceRatio> sequence;  // ascending by turn point
  std::vector<int> outA, outB;

  // scratch: the pairs' edges, each pair (and piece) a range of permA and
  // permB; the stack of work, and beside it the pending pairs' bit rows,
  // each pair's block above those of the pairs pending before it
  struct Task {
    int kind, a0, a1, b0, b1;
    std::size_t rows;  // where its block starts in the arena
  };
  std::vector<Task> tasks;
  std::vector<Word> arena, scratch;
  std::vector<int> permA, permB, moved, next, pieceA, pieceB, startA, startB;
  std::vector<int> link, placeA, placeB, blockAt;
  std::vector<char> touched, inA, inB;
  std::vector<double> alpha, beta;
  FlowWorkspace flow;
};

// The sequence of the part with p tree-1 and q tree-2 edges (both at least
// 1), rows[x] (of (q + 63) / 64 words) marking the B edges that A edge x
// crosses. Ratios come out ascending by turn point ||A|| / (||A|| + ||B||):
// neighbours that rounding leaves out of order are joined.
void partRatios(Word const* rows, int p, int q, double const* lengthA,
                double const* lengthB, RatioWorkspace& ws);

// ||A|| / (||A|| + ||B||), 0 when both are 0.
inline double turnOf(double normA, double normB) {
  return normA + normB > 0 ? normA / (normA + normB) : 0;
}

}  // namespace bhv

#endif
