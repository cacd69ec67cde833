// Everything a geodesic needs besides the two trees, kept by a thread across
// its pairs so that a pair allocates nothing once the buffers have grown.
#ifndef PALVETRA_BHV_GEODESIC_WORKSPACE_H
#define PALVETRA_BHV_GEODESIC_WORKSPACE_H

#include "bhv/part_conflicts.h"
#include "bhv/ratio_sequence.h"
#include "bhv/split_layout.h"
#include "bhv/tree_parts.h"

#include <vector>

namespace bhv {

// A ratio of the whole geodesic: its edges are ratioA[aBegin .. aEnd) (split
// indices of tree 1) and ratioB[bBegin .. bEnd) (of tree 2).
struct PlacedRatio {
  double turn;
  int part, rank;
  int aBegin, aEnd, bBegin, bEnd;
  double normA, normB;
};

struct GeodesicWorkspace {
  SplitLayout layout1, layout2;  // for trees not laid out by the caller
  std::vector<int> owner;
  TreeParts parts;
  ConflictWorkspace conflicts;
  std::vector<Word> rows;
  std::vector<double> lengthA, lengthB;
  RatioWorkspace ratios;
  std::vector<PlacedRatio> placed;
  std::vector<int> ratioA, ratioB;
  std::vector<double> terms;
};

}  // namespace bhv

#endif
