// A is cut into heavy paths. The clusters along one path are nested
// prefixes of its top's tip order, so one sweep over B's clusters, restricted
// to the top's tips, finds the most frequent cluster conflicting with each
// path node; the off-path subtrees recurse with B restricted to their tips.
// A restriction keeps, on every edge, the largest frequency of the B
// clusters it merged away, and keys are re-ranked densely per subproblem
// so that every counting sort stays proportional to it.
#include "frequency/incompatibility_filter.h"

#include <Rcpp.h>

#include <algorithm>

namespace frequency {

namespace {

int floorLog2(int x) { return 31 - __builtin_clz(static_cast<unsigned>(x)); }

// Largest frequency of the B nodes strictly between u and its proper
// ancestor w, or 0.
int chainMax(FilterWorkspace const& ws, LinkedTree const& B, int u, int w) {
  int c = B.nodes[u].parent;
  int f = 0;
  std::vector<int> const& value = ws.pathMinimum.value;
  while (ws.pathTop[c] != ws.pathTop[w]) {
    int t = ws.pathTop[c];
    f = std::max(f, -value[ws.pathMinimum.query(t, c)]);
    c = B.nodes[t].parent;
  }
  if (B.nodes[w].depth < B.nodes[c].depth)
    f = std::max(f, -value[ws.pathMinimum.query(w + 1, c)]);
  return f;
}

// Appends to the forest the restriction of B to the tips listed (in an
// order in which every cluster of B is contiguous) and returns its root.
int buildRestricted(FilterWorkspace& ws, LinkedTree const& B, int const* tips,
                    int r, LinkedTree& forest) {
  const int positions = 2 * r - 1;
  int* node = ws.positionNode.data();
  int* depth = ws.positionDepth.data();
  for (int i = 0; i < r; ++i) {
    node[2 * i] = B.byLabel[tips[i]];
    if (i > 0) node[2 * i - 1] = lcaQuery(ws.lcaB, node[2 * i - 2], node[2 * i]);
  }
  for (int p = 0; p < positions; ++p) depth[p] = B.nodes[node[p]].depth;
  std::vector<int>& stack = ws.smallerStack;
  stack.clear();
  for (int p = 0; p < positions; ++p) {
    while (!stack.empty() && depth[stack.back()] >= depth[p]) stack.pop_back();
    ws.leftSmaller[p] = stack.empty() ? -1 : stack.back();
    stack.push_back(p);
  }
  stack.clear();
  for (int p = positions - 1; p >= 0; --p) {
    while (!stack.empty() && depth[stack.back()] >= depth[p]) stack.pop_back();
    ws.rightSmaller[p] = stack.empty() ? -1 : stack.back();
    stack.push_back(p);
  }
  int* rep = ws.representative.data();
  int* parent = ws.positionParent.data();
  unsigned char* alive = ws.alive.data();
  int* made = ws.nodeAtPosition.data();
  for (int p = 0; p < positions; ++p) {
    rep[p] = p;
    alive[p] = 1;
    made[p] = kNone;
  }
  int rootPosition = -1;
  for (int p = 0; p < positions; ++p) {
    int l = ws.leftSmaller[p], rr = ws.rightSmaller[p];
    if (l < 0 && rr < 0) {
      parent[p] = -1;
      if (rootPosition < 0) rootPosition = p;
    } else if (l < 0) {
      parent[p] = rep[rr];
    } else if (rr < 0) {
      parent[p] = rep[l];
    } else if (depth[l] < depth[rr]) {
      parent[p] = rep[rr];
    } else {
      parent[p] = rep[l];
      // Equal depths on both sides: the same B node, met twice.
      if (depth[l] == depth[rr]) {
        rep[rr] = rep[l];
        alive[rr] = 0;
      }
    }
  }
  const int firstMade = forest.size();
  for (int p = 0; p < positions; ++p) {
    if ((p & 1) && !alive[p]) continue;
    if (made[p] == kNone)
      made[p] = addNode(forest, (p & 1) ? -1 : tips[p / 2]);
    LinkedNode& x = forest.nodes[made[p]];
    LinkedNode const& from = B.nodes[node[p]];
    x.freq = from.freq;
    x.savedFreq = from.savedFreq;
    x.refId = node[p];
    if (parent[p] >= 0) {
      int q = parent[p];
      if (made[q] == kNone) made[q] = addNode(forest, -1);
      appendChild(forest, made[q], made[p]);
    }
  }
  const int lastMade = forest.size();
  // Clusters of B skipped on an edge all restrict to the lower end's tips
  // and all reach outside the list: one node with their largest frequency
  // decides for all of them.
  for (int y = firstMade; y < lastMade; ++y) {
    int p = forest.nodes[y].parent;
    if (p == kNone) continue;
    int f = chainMax(ws, B, forest.nodes[y].refId, forest.nodes[p].refId);
    if (f <= 0) continue;
    int c = addNode(forest, -1);
    LinkedNode& chain = forest.nodes[c];
    chain.freq = chain.savedFreq = f;
    chain.refId = forest.nodes[p].refId;
    chain.partial = 1;
    int slot = forest.nodes[y].childIndex;
    forest.slots[forest.nodes[p].firstSlot + slot] = c;
    chain.parent = p;
    chain.childIndex = slot;
    appendChild(forest, c, y);
  }
  return made[rootPosition];
}

struct Run {
  FilterWorkspace& ws;
  LinkedTree& A;
  LinkedTree const& B;
  std::vector<unsigned char>& marks;
};

int findEnd(std::vector<int>& next, int x) {
  int root = x;
  while (next[root] != root) root = next[root];
  while (next[x] != root) {
    int up = next[x];
    next[x] = root;
    x = up;
  }
  return root;
}

int findClass(std::vector<int>& parent, int x) { return findEnd(parent, x); }

// Subtrees this small are compared with R cluster by cluster, as tip
// bitsets: cheaper than another level of paths, restrictions and sorts.
constexpr int kSmallSubtreeTips = 16;

// Bit p of a mask is the tip at position lo + p of A's tip order. v
// conflicts with X when they meet, v is not inside X, and X is not inside v
// or reaches beyond top's tips (partial). True frequencies decide.
void markSmallSubtree(Run& run, int top, LinkedTree const& rTree, int rRoot) {
  FilterWorkspace& ws = run.ws;
  LinkedTree const& A = run.A;
  const int lo = ws.orderA.first(top);
  const int rSize = rTree.nodes[rRoot].size;
  std::uint32_t* mask = ws.smallMask.data();
  std::fill(mask, mask + rSize, 0u);
  for (int x = rRoot + rSize - 1; x >= rRoot; --x) {
    LinkedNode const& node = rTree.nodes[x];
    if (node.label >= 0) mask[x - rRoot] |= 1u << (ws.positionInA[node.label] - lo);
    if (x != rRoot) mask[node.parent - rRoot] |= mask[x - rRoot];
  }
  const int topSize = A.nodes[top].size;
  for (int v = top; v < top + topSize; ++v) {
    LinkedNode const& node = A.nodes[v];
    if (node.label >= 0) continue;
    const int first = ws.orderA.first(v) - lo, last = ws.orderA.last(v) - lo;
    const std::uint32_t own = (last == 31 ? ~0u : ((1u << (last + 1)) - 1)) &
                              ~((1u << first) - 1);
    int strongest = 0;
    for (int x = rRoot; x < rRoot + rSize; ++x) {
      LinkedNode const& other = rTree.nodes[x];
      if (other.label >= 0 || other.savedFreq <= strongest) continue;
      const std::uint32_t theirs = mask[x - rRoot];
      if (!(theirs & own) || !(own & ~theirs)) continue;
      if (!(theirs & ~own) && !other.partial) continue;
      strongest = other.savedFreq;
    }
    if (strongest >= node.savedFreq) run.marks[v] = 1;
  }
}

// top: a node of A; R (node rRoot of rTree, tips in rOrder) holds exactly
// top's tips, with keys in one rank order with top's subtree.
void markSubtree(Run& run, int top, LinkedTree const& rTree, LeafOrder const& rOrder,
                 int rRoot, int level) {
  FilterWorkspace& ws = run.ws;
  LinkedTree& A = run.A;
  if (A.nodes[top].leafCount == 1) return;
  if (A.nodes[top].leafCount <= kSmallSubtreeTips) {
    markSmallSubtree(run, top, rTree, rRoot);
    return;
  }
  const int lo = ws.orderA.first(top);
  const int m = A.nodes[top].leafCount;
  const int topSize = A.nodes[top].size;
  int bottom = top;
  while (!A.isTip(bottom)) bottom = A.firstChild(bottom);

  // Off-path subtrees, numbered bottom-up along the path. A single tip
  // has no cluster to mark and is left out, like the path's bottom tip.
  const std::size_t sideBase = ws.sideRoots.size();
  ws.sideOfTip[A.nodes[bottom].label] = -1;
  for (int v = bottom; v >= top; --v) {
    LinkedNode const& node = A.nodes[v];
    for (int i = 1; i < node.slotCount; ++i) {
      int c = A.child(v, i);
      if (A.isTip(c)) {
        ws.sideOfTip[A.nodes[c].label] = -1;
        continue;
      }
      int s = static_cast<int>(ws.sideRoots.size() - sideBase);
      ws.sideRoots.push_back(c);
      for (int p = ws.orderA.first(c); p <= ws.orderA.last(c); ++p)
        ws.sideOfTip[ws.orderA.order[p]] = s;
    }
  }
  const int sides = static_cast<int>(ws.sideRoots.size() - sideBase);

  const std::size_t savedBase = ws.savedKeys.size();
  for (int v = top; v < top + topSize; ++v) ws.savedKeys.push_back(A.nodes[v].freq);

  const int rSize = rTree.nodes[rRoot].size;
  for (int x = rRoot; x < rRoot + rSize; ++x)
    ws.frequencyMap[rTree.nodes[x].savedFreq] = rTree.nodes[x].freq;

  // Tip lists per side, in R's tip order, where B's clusters are contiguous.
  std::fill(ws.listStart.begin(), ws.listStart.begin() + sides + 1, 0);
  const int rFirst = rOrder.first(rRoot), rLast = rOrder.last(rRoot);
  for (int p = rFirst; p <= rLast; ++p) {
    int s = ws.sideOfTip[rOrder.order[p]];
    if (s >= 0) ++ws.listStart[s + 1];
  }
  for (int s = 0; s < sides; ++s) ws.listStart[s + 1] += ws.listStart[s];
  for (int s = 0; s < sides; ++s) ws.sideCounter[s] = ws.listStart[s];
  for (int p = rFirst; p <= rLast; ++p) {
    int s = ws.sideOfTip[rOrder.order[p]];
    if (s >= 0) ws.listTips[ws.sideCounter[s]++] = rOrder.order[p];
  }

  // Levels are never added here: shallower levels hold references.
  if (level + 1 >= static_cast<int>(ws.levels.size()))
    Rcpp::stop("Internal error: frequencyConsensusCpp: filter recursion deeper than %d levels",
               static_cast<int>(ws.levels.size()) - 1);
  RestrictedForest& child = ws.levels[level + 1];
  LinkedTree& forest = child.tree;
  clearTree(forest);
  addNode(forest, -1);
  for (int s = 0; s < sides; ++s) {
    int root = buildRestricted(ws, run.B, ws.listTips.data() + ws.listStart[s],
                               ws.listStart[s + 1] - ws.listStart[s], forest);
    appendChild(forest, 0, root);
  }
  renumber(forest, ws.renumberBuffers);
  forest.nLeaves = m - 1;
  leafOrder(forest, child.order);
  for (int x = 1; x < forest.size(); ++x) {
    LinkedNode& node = forest.nodes[x];
    if (!node.partial)
      node.partial = node.leafCount < run.B.nodes[node.refId].leafCount;
  }

  // Dense ranks per side over the side's subtree and its restricted tree.
  const int aSize = A.size();
  CountingSorter<int>& sorter = ws.sorter;
  sorter.clear();
  for (int s = 0; s < sides; ++s) {
    int sideRoot = ws.sideRoots[sideBase + s];
    for (int v = sideRoot; v < sideRoot + A.nodes[sideRoot].size; ++v) {
      A.nodes[v].side = s;
      sorter.push(A.nodes[v].freq, v);
    }
    int restricted = forest.child(0, s);
    for (int x = restricted; x < restricted + forest.nodes[restricted].size; ++x) {
      LinkedNode& node = forest.nodes[x];
      node.freq = ws.frequencyMap[node.savedFreq];
      node.side = s;
      sorter.push(node.freq, aSize + x);
    }
  }
  sorter.sortAscending();
  std::fill(ws.sideCounter.begin(), ws.sideCounter.begin() + sides, 0);
  LinkedNode const* previous = nullptr;
  for (std::int64_t i = 0; i < sorter.count; ++i) {
    int item = sorter.sortedItemAt(i);
    LinkedNode& node = item < aSize ? A.nodes[item] : forest.nodes[item - aSize];
    if (!previous || previous->side != node.side ||
        previous->savedFreq != node.savedFreq)
      ++ws.sideCounter[node.side];
    node.freq = ws.sideCounter[node.side];
    previous = &node;
  }

  for (int s = 0; s < sides; ++s)
    markSubtree(run, ws.sideRoots[sideBase + s], forest, child.order,
                forest.child(0, s), level + 1);
  for (int v = top; v < top + topSize; ++v)
    A.nodes[v].freq = ws.savedKeys[savedBase + (v - top)];
  ws.savedKeys.resize(savedBase);
  ws.sideRoots.resize(sideBase);

  // Path sweep. Positions are A's tip positions from lo; path node
  // bottom - j holds the prefix 0 .. orderA.last(bottom - j) - lo.
  sorter.clear();
  for (int x = 0; x < m; ++x) ws.sweepParent[x] = x;
  for (int x = rRoot + rSize - 1; x >= rRoot; --x) {
    LinkedNode const& node = rTree.nodes[x];
    const int i = x - rRoot;
    if (node.label >= 0) {
      ws.low[i] = ws.high[i] = ws.positionInA[node.label] - lo;
      ws.run[i] = -1;
    } else {
      int first = rTree.firstChild(x) - rRoot;
      int lowest = ws.low[first], highest = ws.high[first], longest = ws.run[first];
      int joined = findClass(ws.sweepParent, ws.low[first]);
      for (int c = 1; c < node.slotCount; ++c) {
        int k = rTree.child(x, c) - rRoot;
        lowest = std::min(lowest, ws.low[k]);
        highest = std::max(highest, ws.high[k]);
        longest = std::max(longest, ws.run[k]);
        ws.sweepParent[findClass(ws.sweepParent, ws.low[k])] = joined;
      }
      ws.low[i] = lowest;
      ws.high[i] = highest;
      ws.run[i] = longest;
    }
    int d = findClass(ws.sweepParent, ws.low[i]);
    while (ws.run[i] < m - 1 && findClass(ws.sweepParent, ws.run[i] + 1) == d)
      ++ws.run[i];
    int a = std::max(ws.run[i] + 1, ws.low[i]);
    int b = node.partial ? m - 1 : ws.high[i] - 1;
    if (a <= b) {
      ws.intervalStart[i] = a;
      ws.intervalEnd[i] = b;
      sorter.push(node.freq, i);
    }
  }
  sorter.sortDescending();
  for (int x = 0, j = 0; x < m; ++x) {
    int end = ws.orderA.last(bottom - j) - lo;
    ws.nextEnd[x] = end;
    if (end == x) {
      ws.endNode[x] = bottom - j;
      ++j;
    } else {
      ws.endNode[x] = -1;
    }
  }
  ws.nextEnd[m] = m;
  // Each prefix end is examined once, by the most frequent conflicting
  // cluster of B.
  for (std::int64_t e = 0; e < sorter.count; ++e) {
    int f = sorter.sortedKeyAt(e);
    int i = sorter.sortedItemAt(e);
    int b = ws.intervalEnd[i];
    int x = findEnd(ws.nextEnd, ws.intervalStart[i]);
    while (x <= b) {
      int v = ws.endNode[x];
      if (v >= 0 && f >= A.nodes[v].freq) run.marks[v] = 1;
      ws.nextEnd[x] = findEnd(ws.nextEnd, x + 1);
      x = ws.nextEnd[x];
    }
  }
}

}  // namespace

bool heavyChildToFront(LinkedTree& tree, int v) {
  LinkedNode const& node = tree.nodes[v];
  if (node.slotCount < 2) return false;
  int* slot = tree.slots.data() + node.firstSlot;
  int best = 0;
  for (int i = 1; i < node.slotCount; ++i)
    if (tree.nodes[slot[i]].leafCount > tree.nodes[slot[best]].leafCount) best = i;
  if (best == 0) return false;
  std::swap(slot[0], slot[best]);
  tree.nodes[slot[0]].childIndex = 0;
  tree.nodes[slot[best]].childIndex = best;
  return true;
}

void heavyChildFirst(LinkedTree& tree, RenumberBuffers& buffers) {
  // A tree already in this order keeps its ids.
  bool moved = false;
  for (int v = 0; v < tree.size(); ++v) moved = heavyChildToFront(tree, v) || moved;
  if (moved) renumber(tree, buffers);
}

void createFilterWorkspace(FilterWorkspace& ws, int nTip, int nTrees) {
  ws.nTip = nTip;
  ws.nTrees = nTrees;
  const std::size_t n = static_cast<std::size_t>(nTip);
  ws.levels.resize(floorLog2(std::max(nTip, 1)) + 3);
  ws.positionInA.assign(n, 0);
  ws.sideOfTip.assign(n, 0);
  ws.frequencyMap.assign(static_cast<std::size_t>(nTrees) + 1, 0);
  ws.sideCounter.assign(2 * n + 1, 0);
  ws.listStart.assign(2 * n + 2, 0);
  ws.listTips.assign(n, 0);
  for (auto* v : {&ws.positionNode, &ws.positionDepth, &ws.leftSmaller,
                  &ws.rightSmaller, &ws.representative, &ws.positionParent,
                  &ws.nodeAtPosition})
    v->assign(2 * n, 0);
  ws.alive.assign(2 * n, 0);
  // A restricted tree on r tips has at most 2r - 1 nodes and one chain
  // node per edge.
  for (auto* v : {&ws.low, &ws.high, &ws.run, &ws.intervalStart, &ws.intervalEnd})
    v->assign(4 * n, 0);
  ws.smallMask.assign(4 * n, 0);
  ws.sweepParent.assign(n, 0);
  ws.nextEnd.assign(n + 1, 0);
  ws.endNode.assign(n, 0);
  // Between two clears: a side subtree (2r - 1 nodes at most) and its
  // restricted tree (4r) per side.
  ws.sorter.create(6 * static_cast<std::int64_t>(nTip) + 8, nTrees);
}

void markIncompatible(LinkedTree& A, LinkedTree& B,
                      std::vector<unsigned char>& marks, FilterWorkspace& ws) {
  heavyChildFirst(A, ws.renumberBuffers);
  heavyChildFirst(B, ws.renumberBuffers);
  for (LinkedNode& node : A.nodes) node.savedFreq = node.freq;
  for (LinkedNode& node : B.nodes) {
    node.savedFreq = node.freq;
    node.partial = 0;
  }
  leafOrder(A, ws.orderA);
  leafOrder(B, ws.orderB);
  buildLca(B, ws.lcaB);
  for (int p = 0; p < ws.orderA.count; ++p) ws.positionInA[ws.orderA.order[p]] = p;
  const int bSize = B.size();
  ws.pathTop.resize(bSize);
  std::vector<int>& value = ws.pathMinimum.value;
  value.resize(bSize);
  for (int v = 0; v < bSize; ++v) {
    LinkedNode const& node = B.nodes[v];
    ws.pathTop[v] = (v == 0 || node.childIndex != 0) ? v : ws.pathTop[node.parent];
    value[v] = -node.freq;
  }
  ws.pathMinimum.build();

  // Frequencies can run up to the tree count; when that far exceeds the
  // nodes, dense ranks over both trees keep the sorts proportional to the
  // trees.
  const int aSize = A.size();
  if (ws.nTrees > 8 * (aSize + bSize)) {
    ws.ranking.clear();
    for (int v = 0; v < aSize; ++v) ws.ranking.push_back({A.nodes[v].freq, v});
    for (int v = 0; v < bSize; ++v) ws.ranking.push_back({B.nodes[v].freq, aSize + v});
    std::sort(ws.ranking.begin(), ws.ranking.end());
    int rank = 0;
    for (std::size_t i = 0; i < ws.ranking.size(); ++i) {
      if (i == 0 || ws.ranking[i].first != ws.ranking[i - 1].first) ++rank;
      int item = ws.ranking[i].second;
      (item < aSize ? A.nodes[item] : B.nodes[item - aSize]).freq = rank;
    }
  }

  Run run{ws, A, B, marks};
  markSubtree(run, 0, B, ws.orderB, 0, 0);

  for (LinkedNode& node : A.nodes) node.freq = node.savedFreq;
  for (LinkedNode& node : B.nodes) node.freq = node.savedFreq;
}

}  // namespace frequency
