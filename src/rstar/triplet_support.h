// Triplet votes of the R* consensus: the LCA depth of every tip pair in
// every tree, and for every pair the number of triplets it wins.
#ifndef PALVETRA_RSTAR_TRIPLET_SUPPORT_H
#define PALVETRA_RSTAR_TRIPLET_SUPPORT_H

#include "entry/interrupt_poll.h"
#include "tree/edge_input.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace rstar {

// Work is counted in triplet votes and table cells, each a cheap step.
using WorkPoll = entry::InterruptPoll;

// `lca_depth`: depth (edges from the root) of the LCA of tips a and b in
// tree t, tips 0..n-1, trees 0..k-1. The k depths of one pair are
// contiguous, so a triplet's votes are three sequential scans:
//
//   cell (a, b, t) = depth[(a * n + b) * k + t]
//   [a=0,b=0: t0 t1 .. tk-1][a=0,b=1: t0 .. tk-1] ... [a=n-1,b=n-1: ...]
//
// Symmetric in a and b; cell (a, a, t) is the depth of tip a.
struct LcaDepths {
  int n = 0;
  int k = 0;
  std::vector<std::int32_t, platform::UninitialisedAllocator<std::int32_t>> depth;

  std::int32_t const* pair(int a, int b) const {
    return depth.data() +
           (static_cast<std::size_t>(a) * n + b) * static_cast<std::size_t>(k);
  }
};

// Trees resolving {x, y, z} as xy|z, as xz|y and as yz|x, from the depth
// rows of the pairs (x, y), (x, z) and (y, z). In a tree two of the three
// LCAs coincide and the third is at least as deep, so xy|z is exactly
// d(x,y) > d(x,z), and yz|x is d(y,z) > d(x,y).
struct TripletVotes {
  int xy = 0;
  int xz = 0;
  int yz = 0;
};

inline TripletVotes tripletVotes(std::int32_t const* xy, std::int32_t const* xz,
                                 std::int32_t const* yz, int k) {
  int forXY = 0, forXZ = 0, forYZ = 0;
#pragma omp simd reduction(+ : forXY, forXZ, forYZ)
  for (int t = 0; t < k; ++t) {
    std::int32_t d = xy[t];
    forXY += d > xz[t];
    forXZ += xz[t] > d;
    forYZ += yz[t] > d;
  }
  return {forXY, forXZ, forYZ};
}

// Whether xy|z is the strict majority resolution of {x, y, z}.
inline bool xyMajority(LcaDepths const& lca, int x, int y, int z) {
  TripletVotes v = tripletVotes(lca.pair(x, y), lca.pair(x, z), lca.pair(y, z), lca.k);
  return v.xy > v.xz && v.xy > v.yz;
}

// Fills every cell of the trees first..first+count-1, at most kTreeBlock of
// them: sixteen depths of one pair fill a 64-byte cache line.
constexpr int kTreeBlock = 16;
void lca_depth_matrix(std::vector<rooted::EdgeList> const& trees, int first,
                      int count, LcaDepths& lca, WorkPoll& poll);

// Recomputes every cell from depths read off the rows in row order, and
// stops on the first that differs (tip depths first): a fault of the table,
// or rows that do not follow preorder.
void checkLcaDepths(std::vector<rooted::EdgeList> const& trees,
                    LcaDepths const& lca, WorkPoll& poll);

// `pair_support`: for every pair x != y, the number of tips z for which
// xy|z is the majority resolution. Symmetric with a zero diagonal, so only
// the pairs x < y are kept, row after row:
//
//   (0,1) (0,2) .. (0,n-1) | (1,2) .. (1,n-1) | .. | (n-2,n-1)
//   row x starts at x * (2n - x - 1) / 2
struct PairSupport {
  int n = 0;
  std::vector<std::int32_t, platform::UninitialisedAllocator<std::int32_t>> cells;

  std::size_t index(int x, int y) const {  // x < y
    const std::size_t row = static_cast<std::size_t>(x);
    return row * (2 * static_cast<std::size_t>(n) - row - 1) / 2 + (y - x - 1);
  }
  std::int32_t& upper(int x, int y) { return cells[index(x, y)]; }
  std::int32_t operator()(int x, int y) const {
    return x < y ? cells[index(x, y)] : cells[index(y, x)];
  }
};

PairSupport pair_support(LcaDepths const& lca, WorkPoll& poll);

}  // namespace rstar

#endif
