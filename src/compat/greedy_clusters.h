// Distinct clusters of a list of rooted trees with their frequencies, as the
// greedy consensus needs them.
#ifndef PALVETRA_COMPAT_GREEDY_CLUSTERS_H
#define PALVETRA_COMPAT_GREEDY_CLUSTERS_H

#include "tree/cluster_index.h"
#include "tree/edge_input.h"

#include <cstdint>
#include <memory>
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

// Trees of few words keep every cluster's words in full (dense), which is
// as small as runs of scattered tips and cheaper to build and read; larger
// trees keep runs.
constexpr int kDenseWords = 16;

struct ClusterSet {
  int nTip = 0;
  int nWords = 0;
  bool dense = false;
  std::vector<Word> words;            // dense: cluster i is words[i*nWords..(i+1)*nWords)
  std::vector<Run> runs;             // otherwise all clusters' runs, back to back
  std::vector<std::size_t> runStart;  // cluster i: runs[runStart[i]..runStart[i+1])
  std::vector<Word> leadKey;          // packed first tips (see the word order below)
  std::vector<int> frequency;         // times collected over all trees
  std::vector<int> size;              // tips in the cluster
  // Runs only: the first occurrence's children, cluster i's at
  // pieces[pieceStart[i]..pieceStart[i+1]).
  std::vector<Piece> pieces;
  std::vector<std::size_t> pieceStart;

  int count() const { return static_cast<int>(frequency.size()); }
  Word const* wordsOf(int i) const {
    return words.data() + static_cast<std::size_t>(i) * nWords;
  }
  // Words or runs stored for cluster i: the cost of reading it.
  std::size_t stored(int i) const {
    return dense ? static_cast<std::size_t>(nWords) : runStart[i + 1] - runStart[i];
  }
  // Start of cluster i's storage, to fetch it ahead of use.
  void const* storage(int i) const {
    return dense ? static_cast<void const*>(wordsOf(i))
                 : static_cast<void const*>(runs.data() + runStart[i]);
  }
};

// Calls visit(word, first, length) for cluster i's stretches of equal words
// (words first..first+length-1 all hold `word`), word 0 first, until visit
// returns false.
template <class Visit>
void forEachStretch(ClusterSet const& set, int i, Visit&& visit) {
  if (set.dense) {
    Word const* w = set.wordsOf(i);
    for (int k = 0; k < set.nWords; ++k)
      if (!visit(w[k], k, 1)) return;
    return;
  }
  int first = 0;
  for (std::size_t r = set.runStart[i]; r < set.runStart[i + 1]; ++r) {
    if (!visit(set.runs[r].word, first, set.runs[r].length)) return;
    first += set.runs[r].length;
  }
}

using platform::prefetch;

// Every inner node other than the root of the checked trees gives one
// cluster occurrence, so a cluster counts at most once per tree.
ClusterSet collectClusters(std::vector<rooted::EdgeList> const& edges,
                           int nTip);

struct Collector;

// The same count built tree by tree, so that a sample need not be held:
// trees added one at a time, and other collectors' counts merged in, give
// exactly the set collectClusters gives for all those trees in that order
// (cluster ids, counts and first occurrences alike). A collector never
// calls R, so one may be filled on each thread.
struct ClusterCollector {
  explicit ClusterCollector(int nTip);
  ClusterCollector(ClusterCollector&&) noexcept;
  ClusterCollector& operator=(ClusterCollector&&) noexcept;
  ~ClusterCollector();

  void add(rooted::EdgeList const& tree);
  // The clusters of the tree rooted again at the node next to tip 1 (the
  // sides of its splits away from tip 1, as rooted::rootAtFirstTip roots
  // it), each once; the tree is checked (no single-child node but perhaps
  // the root). The same clusters and counts as add(rootAtFirstTip(tree)),
  // though a new cluster may get its id in another order within the tree,
  // which no consensus reads.
  void addUnrooted(rooted::EdgeList const& tree);
  // The clusters of the other collector's trees, counted after this one's.
  void merge(ClusterCollector const& other);
  // The same from a set and its clusters' keys (by id), of `trees` trees.
  void merge(ClusterSet const& other, std::vector<rooted::ClusterKey> const& keys, int trees);

  ClusterSet const& set() const;
  std::vector<rooted::ClusterKey> const& keys() const;  // by cluster id
  int trees() const;
  // The id of the cluster with this key and size, or -1.
  int find(rooted::ClusterKey key, int size) const;

  std::unique_ptr<Collector> state;
};

// Word order read tip by tip: taking words from word 0 and bits from bit 59
// down, position q = 60 * word + 59 - bit, a cluster comes later the sooner
// it holds a tip, so two clusters are ordered by their first position where
// they differ. A cluster's lead key packs its first positions, each coded as
// Q - q (Q = 60 * nWords, so codes 1..Q), with 0 after its last tip: lead
// keys order clusters as their words do, and equal keys belong to clusters
// that share those first tips, which bitsetBefore settles.

// The 60-bit word order: word 0 first, the smaller word first.
bool bitsetBefore(ClusterSet const& set, int a, int b);

// The tips of cluster i, in increasing order.
void clusterTips(ClusterSet const& set, int i, std::vector<int>& tips);

}  // namespace greedy

#endif
