// Distinct clusters of a list of rooted trees with their frequencies, as the
// greedy consensus needs them.
#ifndef PALVETRA_COMPAT_GREEDY_CLUSTERS_H
#define PALVETRA_COMPAT_GREEDY_CLUSTERS_H

#include "tree/edge_input.h"

#include <cstdint>
#include <vector>

namespace greedy {

using Word = std::uint64_t;

// Tip t is bit (t-1) mod 60 of word (t-1) div 60; bits 60..63 stay clear.
constexpr int kTipsPerWord = 60;

inline int wordsForTips(int nTip) {
  return (nTip + kTipsPerWord - 1) / kTipsPerWord;
}

// A maximal run of equal words. Clusters are stored as runs, so that the
// many clusters that are label intervals (and long all-zero stretches of
// large trees) take a few runs instead of one word per 60 tips.
struct Run {
  Word word;
  int length;
};

// A part of a cluster's first occurrence: a child subtree, named by its tip
// (piece < 0: tip -piece) or by its cluster (piece > 0: cluster id piece - 1).
using Piece = int;

struct ClusterSet {
  int nTip = 0;
  int nWords = 0;
  std::vector<Run> runs;             // all clusters' runs, back to back
  std::vector<std::size_t> runStart;  // cluster i: runs[runStart[i]..runStart[i+1])
  std::vector<int> frequency;         // times collected over all trees
  std::vector<int> size;              // tips in the cluster
  std::vector<Piece> pieces;          // first occurrence's children
  std::vector<std::size_t> pieceStart;

  int count() const { return static_cast<int>(frequency.size()); }
};

// Every inner node other than the root of the checked trees gives one
// cluster occurrence, so a cluster counts at most once per tree.
ClusterSet collectClusters(std::vector<rooted::EdgeList> const& edges,
                           int nTip);

// The 60-bit word order: word 0 first, the smaller word first.
bool bitsetBefore(ClusterSet const& set, int a, int b);

// The tips of cluster i, in increasing order.
void clusterTips(ClusterSet const& set, int i, std::vector<int>& tips);

}  // namespace greedy

#endif
