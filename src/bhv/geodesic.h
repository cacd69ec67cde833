// The geodesic between two BHV trees (Owen and Provan): the splits both
// trees carry, and a ratio sequence of the others, along which tree 1's
// edges shrink away while tree 2's grow in. The common splits cut the
// problem into parts that are solved one by one, so a part's size, not the
// tree's, sets the cost.
#ifndef PALVETRA_BHV_GEODESIC_H
#define PALVETRA_BHV_GEODESIC_H

#include "bhv/bhv_tree.h"
#include "bhv/geodesic_workspace.h"
#include "bhv/split_layout.h"

#include <vector>

namespace bhv {

struct CommonEdge {
  SplitBits bits;
  double lengthA;  // in tree 1
  double lengthB;  // in tree 2
};

// Edges of tree 1 (A) that vanish together while edges of tree 2 (B)
// appear together.
struct Ratio {
  std::vector<SplitBits> edgesA;
  std::vector<double> lengthsA;
  std::vector<SplitBits> edgesB;
  std::vector<double> lengthsB;
};

struct Geodesic {
  std::vector<Ratio> ratios;  // ascending by turnPoint, hence by ratioValue
  std::vector<CommonEdge> commonEdges;  // in tree 1's split order
  std::vector<double> leafA;
  std::vector<double> leafB;
};

// Euclidean norm of a set of edge lengths (0 for none), scaled so that
// lengths near 1e300 or 1e-300 neither overflow nor underflow.
double lengthNorm(std::vector<double> const& lengths);

// ||A|| / ||B||; +Inf when B is empty or of norm 0, else 0 when ||A|| = 0.
double ratioValue(Ratio const& ratio);

// ||A|| / (||A|| + ||B||), the fraction of the geodesic at which the A
// edges have shrunk away and the B edges start to grow (0 when both norms
// are 0); it rises with ratioValue.
double turnPoint(Ratio const& ratio);

// Both trees must have the same tips (same nTip, hence nWords).
Geodesic buildGeodesic(Tree const& tree1, Tree const& tree2);

// The same with trees already laid out, in a workspace the caller keeps.
Geodesic buildGeodesic(Tree const& tree1, SplitLayout const& layout1, Tree const& tree2,
                       SplitLayout const& layout2, GeodesicWorkspace& ws);

// The BHV distance; pendant edges count as Euclidean coordinates.
double geodesicLength(Geodesic const& geodesic);

// geodesicLength(buildGeodesic(tree1, tree2)), to the last bit, without
// building the geodesic's copies of the splits.
double geodesicDistance(Tree const& tree1, Tree const& tree2);

// The same with trees already laid out: what the many-pair callers use,
// each thread with a workspace of its own.
double geodesicDistance(Tree const& tree1, SplitLayout const& layout1, Tree const& tree2,
                        SplitLayout const& layout2, GeodesicWorkspace& ws);

// The same into `geodesic`, whose storage is reused.
void buildGeodesic(Tree const& tree1, SplitLayout const& layout1, Tree const& tree2,
                   SplitLayout const& layout2, GeodesicWorkspace& ws, Geodesic& geodesic);

// The tree at fraction t from tree 1 (t = 0) to tree 2 (t = 1); t outside
// [0, 1] extrapolates along each leg.
Tree treeAt(Geodesic const& geodesic, double t, int nTip, int nWords);

// The same into `tree`, whose storage is reused; `tree` must not be one of
// the geodesic's own trees' storage (the geodesic holds copies).
void treeAt(Geodesic const& geodesic, double t, int nTip, int nWords, Tree& tree);

}  // namespace bhv

#endif
