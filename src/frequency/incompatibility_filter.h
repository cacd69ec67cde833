// Marks the nodes of one linked tree whose cluster conflicts with an at
// least as frequent cluster of another.
#ifndef PALVETRA_FREQUENCY_INCOMPATIBILITY_FILTER_H
#define PALVETRA_FREQUENCY_INCOMPATIBILITY_FILTER_H

#include "frequency/linked_tree.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace frequency {

// B restricted to the tips of one recursion level's off-path subtrees: one
// tree under a placeholder root (node 0), whose child s is the restricted
// tree of side s.
struct RestrictedForest {
  LinkedTree tree;
  LeafOrder order;
};

// Scratch shared by every filter run of one consensus call, sized once from
// the tip and tree counts.
struct FilterWorkspace {
  int nTip = 0;
  int nTrees = 0;
  RenumberBuffers renumberBuffers;
  // One run's view of the two trees.
  LeafOrder orderA, orderB;
  LcaIndex lcaB;
  std::vector<int> positionInA;  // tip label -> position in orderA
  std::vector<int> pathTop;      // B node -> top of its heavy path
  RangeMinimum pathMinimum;      // -frequency of B's nodes, in preorder
  // One forest per recursion level; light children halve the tips, so
  // log2(nTip) + 2 levels suffice.
  std::vector<RestrictedForest> levels;
  // Per level, before it recurses.
  std::vector<int> sideOfTip;
  std::vector<int> frequencyMap;
  std::vector<int> sideCounter;
  std::vector<int> listStart, listTips;
  // Restricted-tree construction, by position.
  std::vector<int> positionNode, positionDepth, leftSmaller, rightSmaller,
      representative, positionParent, nodeAtPosition, smallerStack;
  std::vector<unsigned char> alive;
  // Held across a level's recursion: stacks addressed by offsets.
  std::vector<int> savedKeys, sideRoots;
  // Path sweep, after the recursion.
  std::vector<int> low, high, run, sweepParent, nextEnd, endNode;
  std::vector<int> intervalStart, intervalEnd;
  std::vector<std::uint32_t> smallMask;  // small subtrees: R's clusters as tips
  CountingSorter<int> sorter;
  std::vector<std::pair<int, int>> ranking;
};

// Swaps v's child with the most tips (the first of equals) into slot 0, so
// that a heavy path is a run of consecutive preorder ids once renumbered.
// Tells whether it moved; v needs no empty slots and its children valid
// tip counts.
bool heavyChildToFront(LinkedTree& tree, int v);

// The same at every node, renumbering when anything moved.
void heavyChildFirst(LinkedTree& tree, RenumberBuffers& buffers);

void createFilterWorkspace(FilterWorkspace& ws, int nTip, int nTrees);

// Sets marks[v] = 1 for every node v of A (by id after the call) whose
// cluster is incompatible with a cluster of B of equal or higher
// frequency. Reorders both trees' children heaviest first and renumbers
// them; freq holds the frequencies again on return.
void markIncompatible(LinkedTree& A, LinkedTree& B,
                      std::vector<unsigned char>& marks, FilterWorkspace& ws);

}  // namespace frequency

#endif
