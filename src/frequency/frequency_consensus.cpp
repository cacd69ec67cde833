// Frequency difference consensus: the input trees are folded one by one
// into a growing result; before each merge both sides lose the clusters
// that conflict with an at least as frequent cluster of the other, and at
// the end the result is filtered once more against the trees that came
// before the last one to give it clusters. A filter looks only at the
// clusters one side lacks (cluster_matching), so a fold of near-identical
// trees costs a few passes over each tree.
#include "frequency/frequency_consensus.h"

#include "frequency/cluster_matching.h"
#include "frequency/incompatibility_filter.h"
#include "frequency/input_trees.h"
#include "frequency/linked_tree.h"
#include "entry/interrupt_poll.h"
#include "tree/edge_input.h"
#include "tree/rooted_tree.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace frequency;

// Removes the marked nodes of a renumbered tree; their children move, in
// order, to the end of the nearest surviving ancestor's children. Tells
// whether any node went.
bool contractMarked(LinkedTree& tree, std::vector<unsigned char> const& marks) {
  bool removed = false;
  for (int v = 1; v < tree.size(); ++v) {
    if (!marks[v]) continue;
    removed = true;
    const int p = tree.nodes[v].parent;
    for (int i = 0; i < tree.nodes[v].slotCount; ++i) {
      int c = tree.child(v, i);
      if (c != kNone) appendChild(tree, p, c);
    }
    tree.slots[tree.nodes[p].firstSlot + tree.nodes[v].childIndex] = kNone;
  }
  return removed;
}

// Scratch of mergeInto, sized once per call.
struct MergeWorkspace {
  LeafOrder orderResult;
  std::vector<int> tipStack;
  LcaIndex lca;
  std::vector<int> positionOther, positionResult;  // by tip label
  std::vector<int> lowest, reordered;
  std::vector<int> newId, subtreeOrder;  // renumbering one subtree
  std::vector<LinkedNode> subtreeNodes;
  // An input tree's children after a contraction.
  std::vector<int> host, childStart, childList, firstKid, lastKid, nextKid;
  std::vector<int> lo, hi;
  std::vector<int> leftmostTop, rightmostTop;  // by tip label
  std::vector<int> capturedIndex, capturedDepth, capturedParent;
  RenumberBuffers* buffers = nullptr;
};

// The result's children ordered by their first tip in the folded tree's
// order (positionOther): then every cluster of that tree is a run of
// consecutive children of one node. Siblings have different first tips.
// With heavyFirst the child with the most tips (the first of equals) then
// swaps into slot 0, as the next filter would put it. Lists the nodes whose
// children moved, children before parents.
void orderChildrenByPosition(LinkedTree& result, bool heavyFirst, MergeWorkspace& mw) {
  const int size = result.size();
  mw.lowest.resize(size);
  mw.reordered.clear();
  for (int v = size - 1; v >= 0; --v) {
    LinkedNode const& node = result.nodes[v];
    if (node.label >= 0) {
      mw.lowest[v] = mw.positionOther[node.label];
      continue;
    }
    int* slot = result.slots.data() + node.firstSlot;
    bool moved = false;
    for (int i = 1; i < node.slotCount; ++i) {
      const int c = slot[i];
      int j = i;
      for (; j > 0 && mw.lowest[slot[j - 1]] > mw.lowest[c]; --j) slot[j] = slot[j - 1];
      if (j == i) continue;
      slot[j] = c;
      moved = true;
    }
    if (node.slotCount > 0) mw.lowest[v] = mw.lowest[slot[0]];
    if (heavyFirst) moved = heavyChildToFront(result, v) || moved;
    if (!moved) continue;
    mw.reordered.push_back(v);
    for (int i = 0; i < node.slotCount; ++i) result.nodes[slot[i]].childIndex = i;
  }
}

// Renumbers the subtree of top after its children moved: its nodes keep
// the run of ids top .. top + size - 1, in the new preorder, and nothing
// outside it changes.
void renumberSubtree(LinkedTree& tree, int top, MergeWorkspace& mw) {
  const int size = tree.nodes[top].size;
  std::vector<int>& order = mw.subtreeOrder;
  order.clear();
  mw.tipStack.assign(1, top);
  while (!mw.tipStack.empty()) {
    const int v = mw.tipStack.back();
    mw.tipStack.pop_back();
    mw.newId[v] = top + static_cast<int>(order.size());
    order.push_back(v);
    LinkedNode const& node = tree.nodes[v];
    for (int i = node.slotCount - 1; i >= 0; --i) mw.tipStack.push_back(tree.child(v, i));
  }
  mw.subtreeNodes.assign(tree.nodes.begin() + top, tree.nodes.begin() + top + size);
  for (int k = 0; k < size; ++k) {
    LinkedNode& node = tree.nodes[top + k];
    node = mw.subtreeNodes[order[k] - top];
    if (k > 0) node.parent = mw.newId[node.parent];
    int* slot = tree.slots.data() + node.firstSlot;
    for (int i = 0; i < node.slotCount; ++i) slot[i] = mw.newId[slot[i]];
    if (node.label >= 0) tree.byLabel[node.label] = top + k;
  }
}

// The children of a contracted input tree: a removed node's children move,
// in order, to the end of its nearest surviving ancestor's, and removed
// nodes are visited in preorder. So a surviving node's children are its own
// unremoved ones, then those of each removed node it takes in, in preorder.
// Writes each tip's position in the contracted tree's depth-first order.
void contractedTipPositions(std::vector<InputNode> const& tree,
                            std::vector<unsigned char> const& marks,
                            MergeWorkspace& mw) {
  const int n = static_cast<int>(tree.size());
  mw.host.resize(n);
  mw.firstKid.assign(n, kNone);
  mw.lastKid.resize(n);
  mw.nextKid.resize(n);
  std::vector<int>& cursor = mw.tipStack;
  cursor.resize(n);
  mw.childStart.resize(n + 1);
  mw.childStart[0] = 0;
  for (int v = 0; v < n; ++v) {
    mw.childStart[v + 1] = mw.childStart[v] + tree[v].degree;
    cursor[v] = mw.childStart[v];
    mw.host[v] = (v == 0 || !marks[v]) ? v : mw.host[tree[v].parent];
  }
  mw.childList.resize(n);
  for (int v = 1; v < n; ++v) mw.childList[cursor[tree[v].parent]++] = v;
  for (int p = 0; p < n; ++p) {
    const int h = mw.host[p];
    for (int i = mw.childStart[p]; i < mw.childStart[p + 1]; ++i) {
      const int c = mw.childList[i];
      if (marks[c]) continue;
      mw.nextKid[c] = kNone;
      if (mw.firstKid[h] == kNone)
        mw.firstKid[h] = c;
      else
        mw.nextKid[mw.lastKid[h]] = c;
      mw.lastKid[h] = c;
    }
  }
  // Depth first: the stack holds, per open node, its next child.
  cursor.assign(1, mw.firstKid[0]);
  int position = 0;
  while (!cursor.empty()) {
    const int c = cursor.back();
    if (c == kNone) {
      cursor.pop_back();
      continue;
    }
    cursor.back() = mw.nextKid[c];
    if (tree[c].label >= 0)
      mw.positionOther[tree[c].label] = position++;
    else
      cursor.push_back(mw.firstKid[c]);
  }
}

// Renumbers the subtrees of the nodes listed in mw.reordered, whose
// children moved; the rest of the tree keeps its ids.
void renumberReordered(LinkedTree& result, MergeWorkspace& mw) {
  std::sort(mw.reordered.begin(), mw.reordered.end());
  mw.newId.resize(result.size());
  int end = -1;  // the last subtree renumbered ends before this id
  for (int v : mw.reordered) {
    if (v < end) continue;
    renumberSubtree(result, v, mw);
    end = v + result.nodes[v].size;
  }
}

// A fold that inserts nothing only reorders the result's children, and
// puts them heaviest first as the next filter would.
void reorderResult(LinkedTree& result, MergeWorkspace& mw) {
  orderChildrenByPosition(result, true, mw);
  renumberReordered(result, mw);
}

// Inserts every cluster of `other` that the result lacks; the two trees'
// clusters are compatible. The folded tree is an input tree with its marks
// (its contraction); its
// tip order is in positionOther, and `shared` says which of its clusters the
// result already holds. A contraction leaves the clusters of the survivors
// as they were and nests them as before, so the input tree's own preorder,
// reversed, still meets sub-clusters first.
void mergeInto(LinkedTree& result, std::vector<InputNode> const& other,
               std::vector<unsigned char> const& marks, std::vector<int> const& shared,
               std::vector<int> const& frequency, MergeWorkspace& mw) {
  const int n = static_cast<int>(result.nLeaves);
  orderChildrenByPosition(result, false, mw);
  renumberReordered(result, mw);
  const int size = result.size();

  leafOrder(result, mw.orderResult);
  for (int p = 0; p < mw.orderResult.count; ++p)
    mw.positionResult[mw.orderResult.order[p]] = p;
  const int otherSize = static_cast<int>(other.size());
  mw.lo.assign(otherSize, n);
  mw.hi.assign(otherSize, -1);
  for (int u = otherSize - 1; u >= 0; --u) {
    InputNode const& node = other[u];
    if (node.label >= 0) mw.lo[u] = mw.hi[u] = mw.positionResult[node.label];
    if (u == 0) continue;
    mw.lo[node.parent] = std::min(mw.lo[node.parent], mw.lo[u]);
    mw.hi[node.parent] = std::max(mw.hi[node.parent], mw.hi[u]);
  }
  // The highest node with a given leftmost (rightmost) tip is the root or
  // a child that is not its parent's first (last).
  mw.capturedIndex.resize(size);
  mw.capturedDepth.resize(size);
  mw.capturedParent.resize(size);
  for (int v = 0; v < size; ++v) {
    LinkedNode const& node = result.nodes[v];
    mw.capturedIndex[v] = node.childIndex;
    mw.capturedDepth[v] = node.depth;
    mw.capturedParent[v] = node.parent;
    bool root = v == 0;
    if (root || node.childIndex != 0)
      mw.leftmostTop[mw.orderResult.order[mw.orderResult.first(v)]] = v;
    if (root || node.childIndex != result.nodes[node.parent].slotCount - 1)
      mw.rightmostTop[mw.orderResult.order[mw.orderResult.last(v)]] = v;
  }
  buildLca(result, mw.lca);

  // Children before parents: a cluster's sub-clusters are in place when it
  // is reached, and moved children leave empty slots, so the captured slot
  // numbers stay valid.
  for (int u = otherSize - 1; u >= 1; --u) {
    if (marks[u] || shared[u] != kNone || mw.lo[u] == mw.hi[u]) continue;
    int xLabel = mw.orderResult.order[mw.lo[u]];
    int yLabel = mw.orderResult.order[mw.hi[u]];
    int a = lcaQuery(mw.lca, result.byLabel[xLabel], result.byLabel[yLabel]);
    int left = mw.leftmostTop[xLabel], right = mw.rightmostTop[yLabel];
    bool leftBelow = mw.capturedDepth[left] > mw.capturedDepth[a];
    bool rightBelow = mw.capturedDepth[right] > mw.capturedDepth[a];
    if (!leftBelow && !rightBelow) continue;
    if ((leftBelow && mw.capturedParent[left] != a) ||
        (rightBelow && mw.capturedParent[right] != a))
      Rcpp::stop("Internal error: frequencyConsensusCpp: merged a cluster "
                 "that conflicts with the result");
    const int last = result.nodes[a].slotCount - 1;
    int s = leftBelow ? mw.capturedIndex[left] : 0;
    int e = rightBelow ? mw.capturedIndex[right] : last;
    if (s == 0 && e == last) continue;
    int w = addNode(result, -1);
    result.nodes[w].cluster = other[u].cluster;
    result.nodes[w].freq = frequency[other[u].cluster];
    reserveChildren(result, w, e - s + 1);
    for (int i = s; i <= e; ++i) {
      int c = result.child(a, i);
      if (c == kNone) continue;
      appendChild(result, w, c);
      result.slots[result.nodes[a].firstSlot + i] = kNone;
    }
    result.slots[result.nodes[a].firstSlot + s] = w;
    result.nodes[w].parent = a;
    result.nodes[w].childIndex = s;
  }
  if (result.size() > size) renumber(result, *mw.buffers);
}

std::string writeNewick(LinkedTree const& tree) {
  std::string out;
  out.reserve(static_cast<std::size_t>(tree.size()) * 4);
  std::vector<std::pair<int, int>> stack;  // node, next child slot
  auto enter = [&](int v) {
    if (tree.isTip(v)) {
      out += std::to_string(tree.nodes[v].label + 1);
    } else {
      out += '(';
      stack.push_back({v, 0});
    }
  };
  enter(0);
  while (!stack.empty()) {
    const int v = stack.back().first;
    const int i = stack.back().second;
    if (i == tree.nodes[v].slotCount) {
      out += ')';
      stack.pop_back();
      continue;
    }
    if (i > 0) out += ',';
    ++stack.back().second;
    enter(tree.child(v, i));
  }
  return out;
}

void clearMarks(std::vector<unsigned char>& marks, int size) {
  if (static_cast<int>(marks.size()) < size) marks.resize(size);
  std::fill(marks.begin(), marks.begin() + size, 0);
}

}  // namespace

std::string frequency::frequencyDifferenceConsensus(
    std::vector<rooted::EdgeList> const& edges, int nTip) {
  // One tip, or no trees: only the trivial clusters.
  if (edges.empty() || nTip == 1) return rooted::starNewick(nTip);
  const int k = static_cast<int>(edges.size());
  InputTrees inputs = readInputTrees(edges, nTip);

  entry::InterruptPoll poll;
  RenumberBuffers buffers;
  FilterWorkspace ws;
  createFilterWorkspace(ws, nTip, k);
  MatchWorkspace matching;
  createMatchWorkspace(matching, inputs);
  MergeWorkspace mw;
  mw.buffers = &buffers;
  mw.positionOther.assign(nTip, 0);
  mw.positionResult.assign(nTip, 0);
  mw.leftmostTop.assign(nTip, 0);
  mw.rightmostTop.assign(nTip, 0);

  // Input trees come heaviest child first, as a filter would leave them.
  LinkedTree result;
  expandTree(inputs, 0, result);
  std::vector<unsigned char> treeMarks, resultMarks;
  int lastMerge = 0;  // the last tree that gave the result clusters
  for (int i = 1; i < k; ++i) {
    std::vector<InputNode> const& tree = inputs.trees[i];
    poll.add(static_cast<std::int64_t>(tree.size()) * 8);
    clearMarks(treeMarks, static_cast<int>(tree.size()));
    clearMarks(resultMarks, result.size());
    // Both sides filtered against each other before either loses a node.
    const int fresh =
        markConflicts(tree, result.nodes, treeMarks, &resultMarks, ws, matching);
    if (contractMarked(result, resultMarks)) renumber(result, buffers);
    // Siblings have distinct first tips, so ordering the result's children
    // by a tree's tips undoes every earlier order: only the last tree's
    // order and the next merge's are seen, and the marks go by cluster. A
    // tree that adds nothing and is not the last leaves the order alone.
    if (fresh == 0 && i + 1 < k) continue;
    contractedTipPositions(tree, treeMarks, mw);
    if (fresh > 0) {
      mergeInto(result, tree, treeMarks, matching.matchA, inputs.frequency, mw);
      lastMerge = i;
    } else {
      reorderResult(result, mw);
    }
  }
  // A last tree that added nothing left the result heaviest child first.
  if (lastMerge == k - 1) heavyChildFirst(result, buffers);
  clearMarks(resultMarks, result.size());
  // The result keeps its ids, and so the marks, across the runs. From the
  // last tree that gave clusters on, every tree was filtered against all
  // the clusters the result still holds, or gave them: only the trees
  // before it can mark more.
  for (int j = 0; j < lastMerge; ++j) {
    markConflicts(result.nodes, inputs.trees[j], resultMarks, ws, matching);
    std::vector<InputNode>().swap(inputs.trees[j]);
    poll.add(static_cast<std::int64_t>(result.size()) * 4);
  }
  if (contractMarked(result, resultMarks)) renumber(result, buffers);
  return writeNewick(result);
}

std::string frequencyConsensusCpp(Rcpp::List trees, int nTip) {
  return frequency::frequencyDifferenceConsensus(
      rooted::readEdgeMatrices(trees, nTip, "frequencyConsensusCpp"), nTip);
}
