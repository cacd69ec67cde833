// Comparing the clusters of one rooted tree with another and merging the
// compatible ones into it: the machinery shared by the loose and the
// majority-rule-plus consensus. Every operation is linear in the tip count
// and the node counts of the two trees.
#ifndef PALVETRA_COMPAT_CLUSTER_MERGE_H
#define PALVETRA_COMPAT_CLUSTER_MERGE_H

#include <Rcpp.h>

#include "tree/rooted_tree.h"

#include <utility>
#include <vector>

namespace compat {

// How a node of one tree relates to a reference tree: its cluster is a node
// of the reference (present), the union of consecutive children of one
// reference node (compatible), or neither (incompatible).
// Nodes the walk from the root does not reach are left unclassified.
enum ClusterClass : unsigned char {
  kUnreached = 0,
  kIncompatible = 1,
  kCompatible = 2,
  kPresent = 3
};

// Nodes grouped by a key, each group in the order the nodes were given.
struct NodeBuckets {
  std::vector<int> start;  // group k: nodes[start[k]..start[k+1])
  std::vector<int> nodes;
  std::vector<int> fill;
};

// Where a node of the reference tree stands in it.
struct ReferenceNode {
  int depth;         // edges from the root
  int childPos;      // index in its parent's children list
  int preorder;      // index in preorder
  int postorder;     // index in postorder
  int size;          // nodes in its subtree
  int counterStart;  // offset of its children's run counters, -1 if unreached
};

// Per node of one tree during a comparison: the leftmost and rightmost tip
// label below it in the reference's tip order (nTip + 1 and nTip + 2 for a
// node not yet bounded).
struct TipBounds {
  std::vector<int> leftTip;
  std::vector<int> rightTip;
};

// The outcome of one comparison and the work tables behind it. A caller
// comparing many trees keeps one and passes it to every comparison, so
// that the tables keep their storage.
struct ClusterComparison {
  std::vector<ClusterClass> nodeClass;  // per node of the classified tree
  std::vector<ReferenceNode> reference;  // per node of the reference tree
  // Per child of a reference node: compatible clusters whose run of
  // children starts (ends) at that child.
  std::vector<int> startCount;
  std::vector<int> endCount;
  int compatibleCount = 0;

  // Work tables of the walks.
  std::vector<int> stack;
  std::vector<int> rankedPreorder;  // classified tree's nodes in preorder
  std::vector<int> alignOrder;      // reference's nodes in preorder
  NodeBuckets byRank;               // alignment: nodes by rank
  // The aligned reference's children lists, back to back: node v's are
  // childList[childStart[v]..childStart[v + 1]).
  std::vector<int> childStart;
  std::vector<int> childList;
  std::vector<int> preorder;   // reference nodes in preorder
  std::vector<int> postorder;  // reference nodes in postorder
  // By tip label, in the reference: the tip's place in depth-first order
  // (nTip + 1 and nTip + 2 are sentinels), its node, and the highest node
  // whose leftmost (rightmost) tip it is.
  std::vector<int> position;
  std::vector<int> tipNode;
  std::vector<int> leftTop;
  std::vector<int> rightTop;
  TipBounds treeBounds;       // of the classified tree
  TipBounds referenceBounds;  // of the reference
};

struct MergeCount {
  int built;      // nodes the merge opened, reference nodes included
  int allocated;  // reference nodes plus compatible clusters
};

// Whether the caller keeps the reference tree after the comparison. The
// comparison reads the aligned order from its own tables, so only a kept
// reference has its children lists rewritten.
enum class ReferenceUse { kept, comparedOnly };

// Whether the tips of the classified tree need ranking, or keep the ranks
// of the previous comparison made with the same work tables against the
// same, unchanged tree (a consensus compared with every input in turn).
enum class TreeRanks { fresh, asBefore };

// Compares the clusters of `tree` with `reference`: orders the children of
// `reference` so that its depth-first tip order follows the tip ranks of
// `tree` wherever the two trees allow (nodes without ranked tips drop out),
// then classifies every node of `tree` against it and counts the runs of
// children the compatible clusters span. Ranks the tips of `tree`
// (leafRank, leafCount) on the way unless told they are ranked already.
void compareClusters(rooted::Tree& tree, rooted::Tree& reference,
                     ClusterComparison& work, ReferenceUse use,
                     TreeRanks ranks = TreeRanks::fresh);

// Adds to the reference one new inner node per compatible cluster; its
// nodes keep their index and nodeMark, the new nodes follow with nodeMark 1.
// Takes the comparison made against `reference` kept.
MergeCount mergeClusters(rooted::Tree& reference,
                         ClusterComparison const& comparison);

// Writes into `out` the nodes of `tree` flagged in `retain` (and always the
// root), renumbered in index order, each hung below its nearest kept
// ancestor in preorder. Labels, nodeMark and leafNode move to the new
// indices. `out` keeps its storage.
void contractTree(rooted::Tree const& tree,
                  std::vector<unsigned char> const& retain, rooted::Tree& out);

}  // namespace compat

#endif
