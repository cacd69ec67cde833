// The linked tree of the frequency difference consensus and the services
// its stages share: preorder renumbering, copies, tip order, constant-time
// lowest common ancestors and the bounded counting sorter.
#ifndef PALVETRA_FREQUENCY_LINKED_TREE_H
#define PALVETRA_FREQUENCY_LINKED_TREE_H

#include <algorithm>
#include <cstdint>
#include <vector>

namespace frequency {

constexpr int kNone = -1;

// A node refers to others by their index in the tree's node pool. Its
// children are a run of slots in the tree's slot arena:
//
//   slots[firstSlot .. firstSlot + slotCount)   child references in order,
//                                               kNone for a slot an edit
//                                               emptied
//   slots[.. firstSlot + slotCapacity)          room to append in place
//
// A node that outgrows its run moves it to the end of the arena with twice
// the room, so cutting and re-hanging subtrees never allocates per node.
struct LinkedNode {
  int firstSlot = 0;
  int slotCount = 0;
  int slotCapacity = 0;
  int parent = kNone;
  int childIndex = -1;  // slot in the parent's run
  int refId = 0;        // restricted trees: the full tree's node it stands for
  int label = -1;       // 0-based tip label, -1 for an inner node
  int freq = 0;         // working key; the cluster frequency outside filters
  int savedFreq = 0;    // the cluster frequency while freq is re-ranked
  int side = 0;         // off-path subtree number while ranking
  int partial = 0;      // restricted cluster smaller than the one it stands for
  int leafCount = 0;
  int size = 0;         // nodes in the subtree, itself included
  int depth = 0;
  int cluster = -1;     // id of the node's tip set among the input clusters
};

// Node references are pool indices; a node's id is its index. After
// renumber the pool is in preorder with the root at 0 and no empty slots.
struct LinkedTree {
  std::vector<LinkedNode> nodes;
  std::vector<int> slots;
  std::int64_t nLeaves = 0;
  std::vector<int> byLabel;  // tip label -> node; empty when not kept

  int size() const { return static_cast<int>(nodes.size()); }
  int child(int v, int i) const { return slots[nodes[v].firstSlot + i]; }
  int firstChild(int v) const { return child(v, 0); }
  int lastChild(int v) const { return child(v, nodes[v].slotCount - 1); }
  bool isTip(int v) const { return nodes[v].label >= 0; }
};

// Storage that renumber swaps with a tree's arrays, so that repeated
// renumbering reuses it instead of allocating.
struct RenumberBuffers {
  std::vector<LinkedNode> nodes;
  std::vector<int> slots;
  std::vector<int> order;
  std::vector<int> newIndex;
  std::vector<int> stack;
};

// Empties a tree, keeping its storage.
void clearTree(LinkedTree& tree);

// Appends a node (label -1 for inner) and returns its reference.
int addNode(LinkedTree& tree, int label);

// Gives v a run of room for `capacity` children at the end of the arena.
void reserveChildren(LinkedTree& tree, int v, int capacity);

// Links c as the last child of p.
void appendChild(LinkedTree& tree, int p, int c);

// Rebuilds the pool in preorder from root (the current root 0 by default):
// node references become preorder numbers, empty slots vanish, nodes not
// reached drop out, and childIndex, depth, leafCount, size and byLabel are
// recomputed. Children keep their order.
void renumber(LinkedTree& tree, RenumberBuffers& buffers, int root = 0);

// Builds a renumbered tree from n nodes listed in preorder, node v with
// parent parentOf(v) (the root, 0, has none) and label labelOf(v); children
// keep their order in the list. refId is the id; freq and cluster are left
// to the caller.
template <typename ParentOf, typename LabelOf>
void linkPreorder(LinkedTree& tree, int n, std::int64_t nLeaves, ParentOf parentOf,
                  LabelOf labelOf) {
  tree.nodes.assign(n, LinkedNode());
  for (int v = 1; v < n; ++v) ++tree.nodes[parentOf(v)].slotCapacity;
  int nextSlot = 0;
  for (int v = 0; v < n; ++v) {
    LinkedNode& node = tree.nodes[v];
    node.firstSlot = nextSlot;
    nextSlot += node.slotCapacity;
    node.label = labelOf(v);
    node.refId = v;
  }
  tree.slots.resize(nextSlot);
  for (int v = 1; v < n; ++v) {
    LinkedNode& node = tree.nodes[v];
    node.parent = parentOf(v);
    LinkedNode& parent = tree.nodes[node.parent];
    node.childIndex = parent.slotCount;
    node.depth = parent.depth + 1;
    tree.slots[parent.firstSlot + parent.slotCount++] = v;
  }
  for (int v = n - 1; v >= 0; --v) {
    LinkedNode& node = tree.nodes[v];
    node.size += 1;
    if (node.label >= 0) node.leafCount = 1;
    if (v == 0) continue;
    tree.nodes[node.parent].size += node.size;
    tree.nodes[node.parent].leafCount += node.leafCount;
  }
  tree.nLeaves = nLeaves;
  tree.byLabel.assign(static_cast<std::size_t>(nLeaves), kNone);
  for (int v = 0; v < n; ++v)
    if (tree.nodes[v].label >= 0) tree.byLabel[tree.nodes[v].label] = v;
}

// Tips in depth-first order: order[p] is the label at position p, and every
// node's tips are the positions span[2v] .. span[2v + 1].
struct LeafOrder {
  std::int64_t count = 0;
  std::vector<int> order;
  std::vector<int> span;
  int first(int v) const { return span[2 * static_cast<std::size_t>(v)]; }
  int last(int v) const { return span[2 * static_cast<std::size_t>(v) + 1]; }
};

// For a renumbered tree.
void leafOrder(LinkedTree const& tree, LeafOrder& out);

// Position of the smallest value in any range of a fixed array in constant
// time: 32-value blocks, a sparse table over the block minima, and within a
// block one word per position whose set bits mark the positions that are
// minima of a suffix ending there (lowest set bit at or after the range
// start = the range minimum).
struct RangeMinimum {
  std::vector<int> value;
  std::vector<std::uint32_t> suffixMinima;
  std::vector<int> blockMinimum;  // level j, block b at j * blocks + b
  int blocks = 0;

  // Fills value first, then builds over it.
  void build();
  int query(int i, int j) const;  // i <= j

 private:
  int inBlock(int i, int j) const;
  int better(int a, int b) const { return value[b] < value[a] ? b : a; }
};

// Lowest common ancestors of a renumbered tree. In preorder, the nodes
// strictly after u up to v (u before v) have their smallest depth at
// children of lca(u, v), so one range minimum over depths answers it.
struct LcaIndex {
  RangeMinimum depthByNode;
  std::vector<int> parent;
};

void buildLca(LinkedTree const& tree, LcaIndex& index);
int lcaQuery(LcaIndex const& index, int u, int v);

[[noreturn]] void sorterOverflow(char const* what);

// Stable counting sort of (key, item) pairs on keys 0..keyBound. Its
// capacity and bound are sized so that checked trees never exceed them;
// the messages guard the invariant.
template <typename Item>
struct CountingSorter {
  std::int64_t capacity = 0;
  int keyBound = 0;
  std::int64_t count = 0;
  int maxKey = 0;
  std::vector<int> key, sortedKey;
  std::vector<Item> item, sortedItem;
  std::vector<std::int64_t> bucket;

  void create(std::int64_t capacityIn, int keyBoundIn) {
    capacity = capacityIn;
    keyBound = keyBoundIn;
    count = 0;
    maxKey = 0;
    key.resize(capacity);
    item.resize(capacity);
    sortedKey.resize(capacity);
    sortedItem.resize(capacity);
    bucket.assign(static_cast<std::size_t>(keyBound) + 2, 0);
  }
  void clear() { count = maxKey = 0; }
  void push(int k, Item it) {
    if (count == capacity) sorterOverflow("n");
    if (k > maxKey) maxKey = k;
    key[count] = k;
    item[count] = it;
    ++count;
    if (maxKey > keyBound) sorterOverflow("k");
  }
  void sortAscending() { sort(false); }
  void sortDescending() { sort(true); }
  int sortedKeyAt(std::int64_t i) const { return sortedKey[i]; }
  Item sortedItemAt(std::int64_t i) const { return sortedItem[i]; }

 private:
  void sort(bool descending) {
    std::fill(bucket.begin(), bucket.begin() + maxKey + 2, 0);
    for (std::int64_t i = 0; i < count; ++i) {
      int b = descending ? maxKey - key[i] : key[i];
      ++bucket[b + 1];
    }
    for (int b = 0; b <= maxKey; ++b) bucket[b + 1] += bucket[b];
    for (std::int64_t i = 0; i < count; ++i) {
      int b = descending ? maxKey - key[i] : key[i];
      std::int64_t at = bucket[b]++;
      sortedKey[at] = key[i];
      sortedItem[at] = item[i];
    }
  }
};

}  // namespace frequency

#endif
