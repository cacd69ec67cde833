/*
 * Stores trees as a node array plus one shared array of child slots, and answers range-minimum and
 * lowest-common-ancestor queries on them. Building and editing may leave abandoned slot runs,
 * empty slots and ids out of order; renumber rebuilds both arrays in preorder from a chosen root.
 * The leaf order and the LCA index rely on that numbering and on its depths, so they are taken
 * after it and go stale once the tree changes.
 */
#include "frequency/linked_tree.h"

#include <Rcpp.h>

#include <utility>

namespace frequency {

void clearTree(LinkedTree& tree) {
  tree.nodes.clear();
  tree.slots.clear();
  tree.nLeaves = 0;
  // byLabel keeps its size; the caller refills the labels it uses.
}

// The node starts unattached and is its own reference. Growing the array can move it, so
// references into tree.nodes must not be held across this call.
int addNode(LinkedTree& tree, int label) {
  int v = tree.size();
  LinkedNode node;
  node.refId = v;
  node.label = label;
  tree.nodes.push_back(node);
  return v;
}

// Moves v's children to a new run at the end of the arena; the old run stays behind as dead space
// until renumber. The capacity must be at least the current slotCount.
void reserveChildren(LinkedTree& tree, int v, int capacity) {
  LinkedNode& node = tree.nodes[v];
  int first = static_cast<int>(tree.slots.size());
  tree.slots.resize(tree.slots.size() + capacity, kNone);
  std::copy(tree.slots.begin() + node.firstSlot,
            tree.slots.begin() + node.firstSlot + node.slotCount,
            tree.slots.begin() + first);
  node.firstSlot = first;
  node.slotCapacity = capacity;
}

// Capacity doubles as it fills, from 0 to 2 to 4, so a series of appends costs amortised constant
// time per child.
void appendChild(LinkedTree& tree, int p, int c) {
  LinkedNode& parent = tree.nodes[p];
  if (parent.slotCount == parent.slotCapacity) {
    // A run at the end of the arena grows in place.
    if (parent.firstSlot + parent.slotCapacity ==
            static_cast<int>(tree.slots.size()) &&
        parent.slotCapacity > 0) {
      int more = parent.slotCapacity;
      tree.slots.resize(tree.slots.size() + more, kNone);
      parent.slotCapacity += more;
    } else {
      reserveChildren(tree, p, std::max(2, 2 * parent.slotCapacity));
    }
  }
  LinkedNode& par = tree.nodes[p];
  tree.slots[par.firstSlot + par.slotCount] = c;
  tree.nodes[c].parent = p;
  tree.nodes[c].childIndex = par.slotCount;
  ++par.slotCount;
}

// Nodes not reachable from root are dropped and empty slots squeezed out. Other node fields, refId
// among them, travel along, so a copied tree still knows its source nodes. The old storage ends up
// in buf for the next call to reuse.
void renumber(LinkedTree& tree, RenumberBuffers& buf, int root) {
  std::vector<LinkedNode> const& old = tree.nodes;
  std::vector<int> const& oldSlots = tree.slots;
  buf.order.clear();
  buf.newIndex.resize(old.size());
  buf.stack.clear();
  buf.stack.push_back(root);
  while (!buf.stack.empty()) {
    int v = buf.stack.back();
    buf.stack.pop_back();
    buf.newIndex[v] = static_cast<int>(buf.order.size());
    buf.order.push_back(v);
    LinkedNode const& node = old[v];
    // Pushed last to first, so that the first child is popped next and ids follow preorder.
    for (int i = node.slotCount - 1; i >= 0; --i) {
      int c = oldSlots[node.firstSlot + i];
      if (c != kNone) buf.stack.push_back(c);
    }
  }
  const int n = static_cast<int>(buf.order.size());
  buf.nodes.resize(n);
  buf.slots.clear();
  for (int i = 0; i < n; ++i) {
    LinkedNode const& from = old[buf.order[i]];
    LinkedNode& to = buf.nodes[i];
    to = from;
    to.firstSlot = static_cast<int>(buf.slots.size());
    for (int s = 0; s < from.slotCount; ++s) {
      int c = oldSlots[from.firstSlot + s];
      if (c != kNone) buf.slots.push_back(buf.newIndex[c]);
    }
    to.slotCount = static_cast<int>(buf.slots.size()) - to.firstSlot;
    to.slotCapacity = to.slotCount;
    to.leafCount = 0;
    to.size = 0;
    if (i == 0) {
      to.parent = kNone;
      to.childIndex = -1;
      to.depth = 0;
    }
  }
  // Parents come before children in preorder.
  for (int i = 0; i < n; ++i) {
    LinkedNode const& node = buf.nodes[i];
    for (int s = 0; s < node.slotCount; ++s) {
      LinkedNode& kid = buf.nodes[buf.slots[node.firstSlot + s]];
      kid.parent = i;
      kid.childIndex = s;
      kid.depth = node.depth + 1;
    }
  }
  // In reverse preorder a node's totals are complete before they are added to its parent.
  for (int i = n - 1; i >= 0; --i) {
    LinkedNode& node = buf.nodes[i];
    if (node.label >= 0) node.leafCount = 1;
    node.size += 1;
    if (i > 0) {
      LinkedNode& up = buf.nodes[node.parent];
      up.leafCount += node.leafCount;
      up.size += node.size;
    }
  }
  std::swap(tree.nodes, buf.nodes);
  std::swap(tree.slots, buf.slots);
  // Labels of dropped tips keep their old entry here.
  if (!tree.byLabel.empty())
    for (int i = 0; i < n; ++i)
      if (tree.nodes[i].label >= 0) tree.byLabel[tree.nodes[i].label] = i;
}

void copyTree(LinkedTree const& source, LinkedTree& copy) {
  copy.nodes.assign(source.nodes.begin(), source.nodes.end());
  copy.slots.assign(source.slots.begin(), source.slots.end());
  copy.nLeaves = source.nLeaves;
  copy.byLabel.assign(source.byLabel.begin(), source.byLabel.end());
  for (int v = 0; v < copy.size(); ++v) {
    LinkedNode& node = copy.nodes[v];
    node.refId = v;
    node.savedFreq = 0;
    node.side = 0;
    node.partial = 0;
  }
}

// A node's span is its first and last tip position, both inclusive. Ids must be in preorder, as
// the second loop reads the children's spans before their parent's.
void leafOrder(LinkedTree const& tree, LeafOrder& out) {
  const int n = tree.size();
  out.order.resize(static_cast<std::size_t>(std::max<std::int64_t>(tree.nLeaves, 0)));
  out.span.resize(2 * static_cast<std::size_t>(n));
  int position = 0;
  // Preorder meets the tips in depth-first order.
  for (int v = 0; v < n; ++v) {
    if (tree.isTip(v)) {
      if (position >= static_cast<int>(out.order.size())) out.order.push_back(0);
      out.order[position] = tree.nodes[v].label;
      out.span[2 * v] = out.span[2 * v + 1] = position;
      ++position;
    }
  }
  for (int v = n - 1; v >= 0; --v) {
    LinkedNode const& node = tree.nodes[v];
    if (node.label < 0 && node.slotCount > 0) {
      out.span[2 * v] = out.span[2 * tree.firstChild(v)];
      out.span[2 * v + 1] = out.span[2 * tree.lastChild(v) + 1];
    }
  }
  out.count = position;
}

namespace {

int lowestBit(std::uint32_t word) { return __builtin_ctz(word); }
int floorLog2(int x) { return 31 - __builtin_clz(static_cast<unsigned>(x)); }

}  // namespace

// Bit k of suffixMinima[i] is set if the value at offset k of i's block is smaller than all later
// ones up to i. Values 3, 1, 2 give the masks 001, 010, 110. Equal values pop the earlier one, so
// the last of equals stays.
void RangeMinimum::build() {
  const int n = static_cast<int>(value.size());
  suffixMinima.resize(n);
  blocks = (n + 31) / 32;
  // In-block minima: a stack of positions with increasing values.
  for (int b = 0; b < blocks; ++b) {
    int start = 32 * b;
    int end = std::min(n, start + 32);
    std::uint32_t stack = 0;
    for (int i = start; i < end; ++i) {
      while (stack) {
        int top = start + 31 - __builtin_clz(stack);
        if (value[top] < value[i]) break;
        stack &= ~(1u << (top - start));
      }
      stack |= 1u << (i - start);
      suffixMinima[i] = stack;
    }
  }
  int levels = blocks > 0 ? floorLog2(blocks) + 1 : 0;
  blockMinimum.resize(static_cast<std::size_t>(levels) * blocks);
  for (int b = 0; b < blocks; ++b)
    blockMinimum[b] = inBlock(32 * b, std::min(n, 32 * b + 32) - 1);
  // Row j, entry b holds the position of the minimum over the 2^j blocks starting at b.
  for (int j = 1; j < levels; ++j) {
    int half = 1 << (j - 1);
    for (int b = 0; b + (1 << j) <= blocks; ++b)
      blockMinimum[static_cast<std::size_t>(j) * blocks + b] =
          better(blockMinimum[static_cast<std::size_t>(j - 1) * blocks + b],
                 blockMinimum[static_cast<std::size_t>(j - 1) * blocks + b + half]);
  }
}

// Needs i <= j in one block. Bits below i are masked off; the lowest one left is the minimum, and
// j's own bit ensures there is one.
int RangeMinimum::inBlock(int i, int j) const {
  int start = i & ~31;
  std::uint32_t candidates = suffixMinima[j] & (~0u << (i - start));
  return start + lowestBit(candidates);
}

int RangeMinimum::query(int i, int j) const {
  int bi = i >> 5, bj = j >> 5;
  if (bi == bj) return inBlock(i, j);
  int best = better(inBlock(i, 32 * bi + 31), inBlock(32 * bj, j));
  if (bj - bi > 1) {
    int from = bi + 1, to = bj - 1;
    // Two runs of 2^level blocks cover the middle and may overlap, which a minimum tolerates. For
    // i = 10, j = 140 the middle is blocks 1 to 3, level is 1, and the runs are 1-2 and 2-3.
    int level = floorLog2(to - from + 1);
    std::size_t row = static_cast<std::size_t>(level) * blocks;
    best = better(best, better(blockMinimum[row + from],
                               blockMinimum[row + to - (1 << level) + 1]));
  }
  return best;
}

void buildLca(LinkedTree const& tree, LcaIndex& index) {
  const int n = tree.size();
  std::vector<int>& depth = index.depthByNode.value;
  depth.resize(n);
  index.parent.resize(n);
  for (int v = 0; v < n; ++v) {
    depth[v] = tree.nodes[v].depth;
    index.parent[v] = tree.nodes[v].parent;
  }
  index.depthByNode.build();
}

// Between u + 1 and v in preorder, the shallowest node is a child of the common ancestor, so its
// parent is the answer. Starting past u keeps this right when u is itself the ancestor of v.
int lcaQuery(LcaIndex const& index, int u, int v) {
  if (u == v) return u;
  if (u > v) std::swap(u, v);
  return index.parent[index.depthByNode.query(u + 1, v)];
}

void sorterOverflow(char const* what) {
  Rcpp::stop("frequencyConsensusCpp: radix sort %s overflow.", what);
}

}  // namespace frequency
