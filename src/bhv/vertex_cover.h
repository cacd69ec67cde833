// Minimum-weight vertex cover of the bipartite incompatibility graph between
// a set of tree-1 edges (A) and a set of tree-2 edges (B), found as the
// source side of a maximum flow.
#ifndef PALVETRA_BHV_VERTEX_COVER_H
#define PALVETRA_BHV_VERTEX_COVER_H

#include "bhv/bhv_tree.h"

#include <vector>

namespace bhv {

// Row x (of (beta.size() + 63) / 64 words) has bit y set when A edge x and
// B edge y are incompatible.
struct Incompatibility {
  std::vector<Word> rows;
  int wordsPerRow;
};

struct VertexCover {
  std::vector<char> inA;  // per A edge
  std::vector<char> inB;  // per B edge
};

// Storage of the flow network, reused by the covers of one geodesic.
struct FlowBuffers {
  std::vector<double> flows;
  std::vector<Word> bits;
  std::vector<int> parentA, parentB, fifo;
};

// Network: source -> A edge x with capacity alpha[x], B edge y -> sink with
// capacity beta[y], A edge -> B edge 1e18 when incompatible. An arc counts
// as residual when its residual capacity exceeds 1e-13 of its own capacity
// (of the smaller end's, for an arc between edges). The cover is the A
// edges the source cannot reach in the final residual network and the B
// edges it can.
VertexCover minimumWeightCover(Incompatibility const& incompatible,
                               std::vector<double> const& alpha,
                               std::vector<double> const& beta,
                               FlowBuffers& buffers);

}  // namespace bhv

#endif
