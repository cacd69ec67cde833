// The ratio sequence of one part (Owen and Provan): the part's tree-1 edges
// A and tree-2 edges B start as one pair, and a pair is cut at a
// minimum-weight vertex cover of its conflict graph, weighted by squared
// lengths, until every cover weighs 1.
#ifndef PALVETRA_BHV_RATIO_SEQUENCE_H
#define PALVETRA_BHV_RATIO_SEQUENCE_H

#include "bhv/bhv_tree.h"
#include "bhv/vertex_cover.h"

#include <vector>

namespace bhv {

struct RatioWorkspace {
  // The part's edges (their local indices) in sequence order: ratio r holds
  // permA[endA[r - 1] .. endA[r]) and permB[endB[r - 1] .. endB[r]), with
  // endA[-1] = endB[-1] = 0; each ratio's edges stay in ascending order.
  std::vector<int> permA, permB, endA, endB;
  std::vector<double> normA, normB, turn;  // per ratio: ||A||, ||B||, turn point

  // scratch
  struct Pending {
    int a0, a1, b0, b1;
  };
  std::vector<Pending> pending;
  std::vector<double> alpha, beta;
  std::vector<Word> sub;
  std::vector<int> indexB, moved;
  std::vector<char> inA, inB;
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
