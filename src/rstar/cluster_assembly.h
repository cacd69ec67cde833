// Clusters of the R* consensus, proposed along a maximum spanning tree of
// the pair support and each checked against the triplet majorities.
#ifndef PALVETRA_RSTAR_CLUSTER_ASSEMBLY_H
#define PALVETRA_RSTAR_CLUSTER_ASSEMBLY_H

#include "rstar/triplet_support.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rstar {

struct SupportEdge {
  std::int32_t weight;
  std::int32_t from;
  std::int32_t tip;
};

// Prim's maximum spanning tree of the pair support from tip 0; the lowest
// tip wins ties. n - 1 edges in the order they join.
std::vector<SupportEdge> spanning_edges(PairSupport const& support,
                                        WorkPoll& poll);

// The consensus as Newick text of tip labels 1..n, every node's children in
// order of their smallest tip.
std::string assembleRStar(LcaDepths const& lca,
                          PairSupport const& support,
                          WorkPoll& poll);

}  // namespace rstar

#endif
