// The top-down builder of the Adams consensus: the consensus below a tip set
// S, from every tree restricted to S.
#ifndef PALVETRA_ADAMS_BUILD_NUB_H
#define PALVETRA_ADAMS_BUILD_NUB_H

#include "adams/adams_out_tree.h"
#include "adams/adams_tree_index.h"
#include "adams/tree_restriction.h"
#include "entry/interrupt_poll.h"

#include <cstdint>
#include <vector>

namespace adams {

// State shared by every level of the builder. A stamped slot counts as set
// only while it holds the current counter, so nothing is ever cleared.
struct AdamsContext {
  int trees = 0;  // k
  int nTip = 0;   // n
  std::vector<AdamsTreeIndex> const* indexes = nullptr;
  // Tree-major, (n + 1) slots per tree, indexed by tip label:
  //   [tree 0: label 0 .. n][tree 1: label 0 .. n] ...
  std::vector<int> pathIndex;
  std::vector<int> sideRoot;
  std::vector<int> blockOf;  // per label
  std::vector<unsigned char> used;  // per label
  std::vector<std::int64_t> layerStamp;  // per label
  std::int64_t layerCounter = 0;
  std::vector<std::int64_t> valueStamp;  // per restricted-node position
  std::vector<int> valueCode;            // per restricted-node position
  std::int64_t codeCounter = 0;
  RestrictionWork restriction;
  entry::InterruptPoll poll;  // one unit per tip restricted or sorted

  AdamsContext(std::vector<AdamsTreeIndex> const& treeIndexes, int n);
};

// Returns the node of `out` that is the consensus of the s tips in `lists`:
// k lists of s tips each, list i in tree i's depth-first order, one after
// the other (list i starts at lists + i * s). List 0 is the reference list.
int buildNub(int const* lists, int s, AdamsOutTree& out, AdamsContext& ctx);

}  // namespace adams

#endif
