// Minimum-weight vertex cover of the bipartite conflict graph between a set
// of tree-1 edges (A) and a set of tree-2 edges (B), found as the source
// side of a maximum flow.
#ifndef PALVETRA_BHV_VERTEX_COVER_H
#define PALVETRA_BHV_VERTEX_COVER_H

#include "bhv/bhv_tree.h"

#include <cstdint>
#include <vector>

namespace bhv {

// Storage of the flow network, kept by a thread across its covers.
struct FlowWorkspace {
  std::vector<std::int64_t> arcStart;  // per A edge and row word: its first arc there
  std::vector<double> flow;            // per arc A x -> B y, in row order
  std::vector<double> sourceFlow, sinkFlow;
  std::vector<Word> sourceOpen, sinkOpen, backward, seenA, seenB;
  std::vector<Word> layerA, layerB;    // a phase's layers, one bit row each
  std::vector<int> resumeA, resumeB;   // the word a node's search resumes at
  std::vector<int> pathA, pathB;
  std::vector<std::int64_t> pathArc, pathBackArc;
};

// Network: source -> A edge x with capacity alpha[x], B edge y -> sink with
// capacity beta[y], A x -> B y of capacity 1e18 when bit y of row x of
// `conflicts` is set (rows of (q + 63) / 64 words). An arc counts as
// residual when its residual capacity exceeds 1e-13 of its own capacity
// (of the smaller end's, for an arc between edges). The cover is the A
// edges the source cannot reach in the final residual network and the B
// edges it can: inA[x] and inB[y] are 1 for the covered edges, else 0.
void minimumWeightCover(Word const* conflicts, int p, int q, double const* alpha,
                        double const* beta, FlowWorkspace& ws, char* inA, char* inB);

}  // namespace bhv

#endif
