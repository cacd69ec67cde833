// The clade table of a tree sample: every distinct cluster (rooted trees) or
// split (unrooted trees) once, with the trees of each run that hold it and
// the sums of the lengths and heights it carries. The posterior summaries
// (split frequencies, majority trees, annotations, MCC trees) are readings
// of it.
#ifndef PALVETRA_CLADES_CLADE_TABLE_H
#define PALVETRA_CLADES_CLADE_TABLE_H

#include "tree/cluster_index.h"
#include "tree/cluster_key.h"
#include "tree/edge_input.h"

#include <cstdint>
#include <vector>

namespace clades {

using rooted::ClusterKey;

// What the table reads from one tree. Node arrays are indexed by R's node
// number (tips 1..nTip, slot 0 unused). A node names its cluster, the tips
// below it; unrooted, it names the side of its edge's split away from tip 1
// (its complement when the cluster holds tip 1), so that each split has one
// key and the two edges at a bifurcating root name the same split.
struct TreeClusters {
  // Rows, each after the row entering its parent; empty for a tree whose
  // rows are already so (EdgeList::preorder), which is then read in its
  // own row order.
  std::vector<int> rowOrder;
  std::vector<ClusterKey> key;  // node -> key of the tip set it names
  std::vector<int> size;        // node -> tips in that set
  // node -> length of the edge above it (0 at the root); empty for a tree
  // without lengths
  std::vector<double> length;
  std::vector<double> height;   // node -> deepest tip's depth less its own
  std::vector<int> depth;       // node -> edges from the root
  // scratch of the walk for rows out of preorder
  std::vector<int> first, byParent, stack;
};

// Reads tree's clusters with the tips' keys (cluster_key.h); lengths when
// the tree has them, heights and depths only with `heights` (tree with
// lengths).
void readTreeClusters(rooted::EdgeList const& tree, std::vector<ClusterKey> const& tipKey,
                      bool rooted, bool heights, TreeClusters& out);

// What readTreeClusters reads but the keys: the rows' order, the lengths
// and, with `heights`, the heights and depths.
void readTreeLengths(rooted::EdgeList const& tree, bool heights, TreeClusters& out);

// Where a cluster was first seen: node `node` of tree `tree` (0-based in
// the sample), enough to list its tips again without keeping them.
struct Witness {
  int tree = -1;
  int node = 0;
};

// Cluster ids: tip t's cluster (unrooted: its pendant edge's split) is
// t - 1, so that tip 1's is the side "every tip but 1"; the whole tip set is
// nTip (rooted only); other clusters follow in the order first met.
//
// Memory per cluster: the index's slots (8 bytes each, 2 to 4 per cluster)
// and key (16), size (4), the count of each run (4 each), witness (8), the
// length and height sums (16) and the last tree seen (4): about 80 bytes
// with two runs, whatever the tips.
struct CladeTable {
  int nTip = 0;
  int nRun = 1;
  bool rooted = true;
  bool lengths = false;
  std::vector<int> treesInRun;
  std::vector<ClusterKey> tipKey;
  rooted::ClusterIndex index{0};
  std::vector<int> size;
  std::vector<int> count;  // cluster c, run r: count[c * nRun + r]
  std::vector<Witness> witness;
  std::vector<double> lengthSum;  // over the trees that hold it
  std::vector<double> heightSum;
  std::vector<int> lastTree;      // the last tree counted, to count each once

  int clusters() const { return static_cast<int>(size.size()); }
  int trees() const;
  int total(int cluster) const;
};

// An empty table of clusters on nTip tips for nRun runs (ids of the tips,
// and of the whole set when rooted, already given).
CladeTable emptyCladeTable(int nTip, int nRun, bool rooted, bool lengths);

// The ids of a tree's nodes (ids[v] for node v; -1 for the root when
// unrooted and, unless `grow`, for clusters the table lacks). With `grow`
// new clusters get ids, witnessed at `treeNumber`.
void clusterIds(CladeTable& table, TreeClusters const& tree, rooted::EdgeList const& edges,
                bool grow, int treeNumber, std::vector<int>& ids);

// Calls visit(v, edge) for each node of a checked tree that names a
// cluster: the tips, the inner nodes below the root, and the root itself
// when rooted (with edge false: it has no edge).
template <class Visit>
void forEachClade(rooted::EdgeList const& tree, bool rooted, Visit&& visit) {
  for (int t = 1; t <= tree.nTip; ++t) visit(t, true);
  for (int r = 0; r < tree.rows(); ++r)
    if (tree.child[r] > tree.nTip) visit(tree.child[r], true);
  if (rooted) visit(tree.root, false);
}

// The ids of a tree's nodes in a table read only: -1 for clusters it lacks.
void findClusterIds(CladeTable const& table, TreeClusters const& tree,
                    rooted::EdgeList const& edges, std::vector<int>& ids);

// Each tree's clusters by their ids in the table, the trees one after
// another: tree k's inner nodes below its root, in row order, at
// ids[start[k]..start[k+1]).
struct TreeClades {
  std::vector<int> ids;
  std::vector<std::size_t> start{0};
};

// Work arrays of addTree, reused from one tree to the next.
struct CladeScratch {
  TreeClusters tc;
  std::vector<int> ids;
};

// Adds one tree to the table, counted in `run` (0-based): each of its
// clusters once, with its length (summed over the edges that name it) and
// height. Tree numbers must grow from one call to the next (they tell a
// tree's second edge naming a cluster from the next tree's); with `grow`
// the table takes the clusters it lacks, witnessed at treeNumber. A table
// built tree by tree, as a stream of trees gives them, holds what
// buildCladeTable gives for the same trees.
void addTree(CladeTable& table, rooted::EdgeList const& tree, int run, int treeNumber,
             bool grow, CladeScratch& scratch);

// Adds the counts and sums of `from` (same tips, runs, rooting and
// lengths) to `into`; clusters that `into` lacks join it in from's order,
// their witnesses' trees moved on by treeOffset (where from's trees start
// in the sample `into` witnesses). Tables of consecutive stretches of trees
// merged in order give the table of all of them.
// With idOf, idOf[c] is where from's cluster c went in `into`.
void mergeCladeTables(CladeTable& into, CladeTable const& from, int treeOffset,
                      std::vector<int>* idOf = nullptr);

// Adds tree k's clusters to the table, counted in run[k] (0-based), each
// cluster once per tree, with its length (summed over the edges that name
// it) and height. With `grow` the table takes new clusters; otherwise it
// counts only those it holds.
void countTrees(CladeTable& table, std::vector<rooted::EdgeList> const& trees,
                std::vector<int> const& run, bool grow);

// The table of every cluster of the trees; with `sums`, the length and
// height sums too (when the trees have lengths).
CladeTable buildCladeTable(std::vector<rooted::EdgeList> const& trees,
                           std::vector<int> const& run, int nRun, bool rooted,
                           bool sums = true);

// The tips of each of `clusters` (increasing), listed back to back: those of
// clusters[i] at tips[start[i]..start[i+1]). They are read again from the
// witnesses in `trees`, each witness tree walked once.
void cladeTips(CladeTable const& table, std::vector<rooted::EdgeList> const& trees,
               std::vector<int> const& clusters, std::vector<int>& tips,
               std::vector<std::size_t>& start);

}  // namespace clades

#endif
