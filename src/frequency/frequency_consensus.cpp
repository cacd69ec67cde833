// Frequency difference consensus: the input trees are folded one by one
// into a growing result; before each merge both sides lose the clusters
// that conflict with an at least as frequent cluster of the other, and at
// the end the result is filtered once more against every input tree. A
// filter looks only at the clusters one side lacks (cluster_matching), so a
// fold of near-identical trees costs a few passes over each tree.
#include "frequency/frequency_consensus.h"

#include "frequency/cluster_matching.h"
#include "frequency/incompatibility_filter.h"
#include "frequency/input_trees.h"
#include "frequency/linked_tree.h"
#include "entry/interrupt_poll.h"
#include "tree/edge_input.h"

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
  std::vector<int> lowest, bucketStart, bucketed;
  std::vector<int> lo, hi;
  std::vector<int> leftmostTop, rightmostTop;  // by tip label
  std::vector<int> capturedIndex, capturedDepth, capturedParent;
  RenumberBuffers* buffers = nullptr;
};

// Each tip's position in the depth-first order of a tree that may hold
// empty slots.
void tipPositions(LinkedTree const& tree, MergeWorkspace& mw) {
  std::vector<int>& stack = mw.tipStack;
  stack.assign(1, 0);
  int position = 0;
  while (!stack.empty()) {
    const int v = stack.back();
    stack.pop_back();
    LinkedNode const& node = tree.nodes[v];
    if (node.label >= 0) mw.positionOther[node.label] = position++;
    for (int i = node.slotCount - 1; i >= 0; --i) {
      const int c = tree.child(v, i);
      if (c != kNone) stack.push_back(c);
    }
  }
}

// Inserts every cluster of `other` that the result lacks; the two trees'
// clusters are compatible. With nothing to insert (`other` may then still
// hold the empty slots of a contraction) the result's children are
// reordered and, as the next filter would, put heaviest first.
void mergeInto(LinkedTree& result, LinkedTree const& other, bool insert,
               MergeWorkspace& mw) {
  const int n = static_cast<int>(result.nLeaves);
  tipPositions(other, mw);

  // Children ordered by their first tip in other's order: then every
  // cluster of other is a run of consecutive children of one node.
  const int size = result.size();
  mw.lowest.resize(size);
  for (int v = size - 1; v >= 0; --v) {
    LinkedNode const& node = result.nodes[v];
    if (node.label >= 0) {
      mw.lowest[v] = mw.positionOther[node.label];
    } else {
      int best = n;
      for (int i = 0; i < node.slotCount; ++i)
        best = std::min(best, mw.lowest[result.child(v, i)]);
      mw.lowest[v] = best;
    }
  }
  mw.bucketStart.assign(n + 1, 0);
  for (int v = 1; v < size; ++v) ++mw.bucketStart[mw.lowest[v] + 1];
  for (int p = 0; p < n; ++p) mw.bucketStart[p + 1] += mw.bucketStart[p];
  mw.bucketed.resize(size);
  for (int v = 1; v < size; ++v) mw.bucketed[mw.bucketStart[mw.lowest[v]]++] = v;
  for (LinkedNode& node : result.nodes) node.slotCount = 0;
  bool reordered = false;
  for (int i = 0; i + 1 < size; ++i) {
    int v = mw.bucketed[i];
    int before = result.nodes[v].childIndex;
    appendChild(result, result.nodes[v].parent, v);
    reordered = reordered || result.nodes[v].childIndex != before;
  }
  if (!insert) {
    if (moveHeavyChildFirst(result) || reordered) renumber(result, *mw.buffers);
    return;
  }
  if (reordered) renumber(result, *mw.buffers);

  leafOrder(result, mw.orderResult);
  for (int p = 0; p < mw.orderResult.count; ++p)
    mw.positionResult[mw.orderResult.order[p]] = p;
  const int otherSize = other.size();
  mw.lo.resize(otherSize);
  mw.hi.resize(otherSize);
  for (int u = otherSize - 1; u >= 0; --u) {
    LinkedNode const& node = other.nodes[u];
    if (node.label >= 0) {
      mw.lo[u] = mw.hi[u] = mw.positionResult[node.label];
    } else {
      int low = n, high = -1;
      for (int i = 0; i < node.slotCount; ++i) {
        int c = other.child(u, i);
        low = std::min(low, mw.lo[c]);
        high = std::max(high, mw.hi[c]);
      }
      mw.lo[u] = low;
      mw.hi[u] = high;
    }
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
    if (mw.lo[u] == mw.hi[u]) continue;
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
    result.nodes[w].freq = other.nodes[u].freq;
    result.nodes[w].cluster = other.nodes[u].cluster;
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

std::string starNewick(int nTip) {
  std::string out = "(";
  for (int t = 1; t <= nTip; ++t) {
    if (t > 1) out += ',';
    out += std::to_string(t);
  }
  return out + ")";
}

void clearMarks(std::vector<unsigned char>& marks, int size) {
  if (static_cast<int>(marks.size()) < size) marks.resize(size);
  std::fill(marks.begin(), marks.begin() + size, 0);
}

}  // namespace

std::string frequencyConsensusCpp(Rcpp::List trees, int nTip) {
  std::vector<rooted::EdgeList> edges =
      rooted::readEdgeMatrices(trees, nTip, "frequencyConsensusCpp");
  // One tip, or no trees: only the trivial clusters.
  if (edges.empty() || nTip == 1) return starNewick(nTip);
  const int k = static_cast<int>(edges.size());
  InputTrees inputs = readInputTrees(edges, nTip);
  std::vector<rooted::EdgeList>().swap(edges);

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
  LinkedTree result, folded;
  expandTree(inputs, 0, result);
  std::vector<unsigned char> treeMarks, resultMarks;
  for (int i = 1; i < k; ++i) {
    expandTree(inputs, i, folded);
    heavyChildFirst(result, buffers);
    clearMarks(treeMarks, folded.size());
    clearMarks(resultMarks, result.size());
    // Both sides filtered against each other before either loses a node.
    const int fresh =
        markConflicts(folded, result.nodes, treeMarks, &resultMarks, ws, matching);
    // Only an insertion needs the folded tree renumbered.
    if (contractMarked(folded, treeMarks) && fresh > 0) renumber(folded, buffers);
    if (contractMarked(result, resultMarks)) renumber(result, buffers);
    mergeInto(result, folded, fresh > 0, mw);
    poll.add(static_cast<std::int64_t>(folded.size()) * 8);
  }
  heavyChildFirst(result, buffers);
  clearMarks(resultMarks, result.size());
  // The result keeps its ids, and so the marks, across the runs.
  for (int j = 0; j < k; ++j) {
    markConflicts(result, inputs.trees[j], resultMarks, ws, matching);
    std::vector<InputNode>().swap(inputs.trees[j]);
    poll.add(static_cast<std::int64_t>(result.size()) * 4);
  }
  if (contractMarked(result, resultMarks)) renumber(result, buffers);
  return writeNewick(result);
}
