// The filter between two trees that share most of their clusters (bootstrap
// replicates, posterior samples): it runs only on what one tree lacks.
#ifndef PALVETRA_FREQUENCY_CLUSTER_MATCHING_H
#define PALVETRA_FREQUENCY_CLUSTER_MATCHING_H

#include "frequency/incompatibility_filter.h"
#include "frequency/input_trees.h"
#include "frequency/linked_tree.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace frequency {

// One node of a reduction, in preorder: refers to the node it stands for.
struct ReducedNode {
  int parent;  // kNone at the root
  int ref;
  int freq;
  int label;   // tip number in the reduction, -1 for an inner node
};

// The other side's inner clusters, packed one after another for the scan.
struct PackedClusters {
  std::vector<int> freq;
  std::vector<std::uint64_t> sets;
};

// Scratch of the matching, sized once per call from the input clusters.
struct MatchWorkspace {
  std::vector<int> const* frequency = nullptr;  // by cluster id
  std::vector<int> nodeInB, stampOfCluster;     // by cluster id
  int stamp = 0;
  std::vector<int> matchA, matchB;  // node -> node of the other tree with its
                                    // cluster, or kNone
  std::vector<unsigned char> sharedBelowA, sharedBelowB;
  std::vector<int> reducedNode;     // node -> its node in the reduction
  std::vector<int> tipOfB;          // B node -> tip label in the reduction
  std::vector<ReducedNode> reductionA, reductionB;
  LinkedTree reducedA, reducedB;  // large reductions, linked for the filter
  // Small reductions: tip sets, and (frequency, node) of the inner nodes.
  std::vector<std::uint64_t> setsA, setsB;
  std::vector<std::pair<int, int>> innerA, innerB;
  PackedClusters packed;
  std::vector<unsigned char> reducedMarks;
};

void createMatchWorkspace(MatchWorkspace& mws, InputTrees const& inputs);

// The clusters markIncompatible(A, B) marks in A, and with marksB also
// those markIncompatible(B, A) marks in B, marked by the trees' own ids
// (the nodes of an input tree, or of a renumbered linked tree), in any
// order of children: which clusters are marked does not depend on it.
// Returns the number of A's clusters that B lacks and that stay unmarked.
int markConflicts(std::vector<InputNode> const& A, std::vector<LinkedNode> const& B,
                  std::vector<unsigned char>& marksA,
                  std::vector<unsigned char>* marksB, FilterWorkspace& ws,
                  MatchWorkspace& mws);
int markConflicts(std::vector<LinkedNode> const& A, std::vector<InputNode> const& B,
                  std::vector<unsigned char>& marksA, FilterWorkspace& ws,
                  MatchWorkspace& mws);

}  // namespace frequency

#endif
