// Clusters are named by small integers without building tip sets: over a
// halving of the label range, a cluster restricted to a range is named by
// the names of its restrictions to the two halves, and equal pairs of names
// are found with two counting sorts.
#include "frequency/cluster_frequencies.h"

#include "entry/interrupt_poll.h"

#include <Rcpp.h>

#include <cstdint>

namespace frequency {

namespace {

// One node of a tree restricted to a range of labels. upper and parent are
// indices within the same tree's run of entries: upper in the list one
// level up, parent in this one.
struct Entry {
  int node;
  int label;  // the node's tip label, -1 for an inner node
  int upper;
  int parent;
  int clusterId;
  int lowerId;
  int upperId;
};

// The entries of every tree for one range, tree after tree: tree t owns
// entries[start[t] .. start[t + 1]).
struct LevelList {
  std::vector<Entry> entries;
  std::vector<std::int64_t> start;
};

struct Stage {
  std::vector<LinkedTree> const& trees;
  std::vector<LcaIndex> lca;
  std::vector<int> entryOfNode;  // node id -> entry in the current tree's run
  CountingSorter<std::int64_t> sorter;
  std::vector<LevelList> levels;  // one reusable list per recursion depth
  entry::InterruptPoll poll;

  explicit Stage(std::vector<LinkedTree> const& t) : trees(t) {}
};

// The restriction of every tree of `current` to the labels [lo, hi), with
// the common ancestor of every two consecutive tips.
void restrictLevel(Stage& stage, LevelList const& current, int lo, int hi,
                   LevelList& out) {
  const int k = static_cast<int>(stage.trees.size());
  out.entries.clear();
  out.start.resize(k + 1);
  std::vector<int>& entryOf = stage.entryOfNode;
  for (int t = 0; t < k; ++t) {
    const std::int64_t base = current.start[t];
    const int count = static_cast<int>(current.start[t + 1] - base);
    Entry const* cur = current.entries.data() + base;
    const std::int64_t outBase = static_cast<std::int64_t>(out.entries.size());
    out.start[t] = outBase;
    for (int e = 0; e < count; ++e) entryOf[cur[e].node] = e;
    int previousTip = kNone;
    for (int e = 0; e < count; ++e) {
      int label = cur[e].label;
      if (label < lo || label >= hi) continue;
      int node = cur[e].node;
      out.entries.push_back({node, label, e, kNone, 0, 0, 0});
      if (previousTip != kNone) {
        int a = lcaQuery(stage.lca[t], previousTip, node);
        if (entryOf[a] != kNone) {
          out.entries.push_back({a, -1, entryOf[a], kNone, 0, 0, 0});
          entryOf[a] = kNone;
        }
      }
      previousTip = node;
    }
    for (int e = 0; e < count; ++e) entryOf[cur[e].node] = kNone;
    Entry* made = out.entries.data() + outBase;
    const int madeCount = static_cast<int>(out.entries.size() - outBase);
    for (int i = 0; i < madeCount; ++i) entryOf[made[i].node] = i;
    // The nearest ancestor one level up that survives is the parent; each
    // dropped node lies on the climb of at most one new entry.
    for (int i = 0; i < madeCount; ++i) {
      int up = cur[made[i].upper].parent;
      while (up != kNone && entryOf[cur[up].node] == kNone) up = cur[up].parent;
      made[i].parent = up == kNone ? kNone : entryOf[cur[up].node];
    }
    for (int i = 0; i < madeCount; ++i) entryOf[made[i].node] = kNone;
  }
  out.start[k] = static_cast<std::int64_t>(out.entries.size());
}

// Writes the names of one half into the level above, and lends them to the
// nodes of that level that have no entry in the half but a descendant
// that has one.
void liftHalfIds(LevelList& current, LevelList const& half, bool lowerHalf) {
  const int k = static_cast<int>(current.start.size()) - 1;
  for (int t = 0; t < k; ++t) {
    Entry* cur = current.entries.data() + current.start[t];
    const int count = static_cast<int>(current.start[t + 1] - current.start[t]);
    for (std::int64_t i = half.start[t]; i < half.start[t + 1]; ++i) {
      Entry const& e = half.entries[i];
      (lowerHalf ? cur[e.upper].lowerId : cur[e.upper].upperId) = e.clusterId;
    }
    for (int e = 0; e < count; ++e) {
      int id = lowerHalf ? cur[e].lowerId : cur[e].upperId;
      if (id == 0) continue;
      for (int p = cur[e].parent; p != kNone; p = cur[p].parent) {
        int& slot = lowerHalf ? cur[p].lowerId : cur[p].upperId;
        if (slot != 0) break;
        slot = id;
      }
    }
  }
}

// A half of one label restricts every tree to that tip alone, named 1:
// its entry's node and that node's ancestors get the name directly.
void liftSingleLabel(LevelList& current, int label, bool lowerHalf) {
  const int k = static_cast<int>(current.start.size()) - 1;
  for (int t = 0; t < k; ++t) {
    Entry* cur = current.entries.data() + current.start[t];
    const int count = static_cast<int>(current.start[t + 1] - current.start[t]);
    for (int e = 0; e < count; ++e) {
      if (cur[e].label != label) continue;
      for (int p = e; p != kNone; p = cur[p].parent) {
        int& slot = lowerHalf ? cur[p].lowerId : cur[p].upperId;
        if (slot != 0) break;
        slot = 1;
      }
      break;
    }
  }
}

void assignClusterIds(Stage& stage, int depth, int lo, int hi) {
  LevelList& list = stage.levels[depth];
  stage.poll.add(static_cast<std::int64_t>(list.entries.size()));
  if (hi - lo == 1) {
    for (Entry& e : list.entries) e.clusterId = 1;
    return;
  }
  if (static_cast<int>(stage.levels.size()) <= depth + 1)
    stage.levels.resize(depth + 2);
  const int mid = lo + (hi - lo) / 2;
  for (int half = 0; half < 2; ++half) {
    const int from = half ? mid : lo, to = half ? hi : mid;
    if (to - from == 1) {
      liftSingleLabel(stage.levels[depth], from, half == 0);
      continue;
    }
    // levels may have grown: take references after the recursion too.
    restrictLevel(stage, stage.levels[depth], from, to, stage.levels[depth + 1]);
    assignClusterIds(stage, depth + 1, from, to);
    liftHalfIds(stage.levels[depth], stage.levels[depth + 1], half == 0);
  }
  LevelList& named = stage.levels[depth];
  CountingSorter<std::int64_t>& sorter = stage.sorter;
  const std::int64_t total = static_cast<std::int64_t>(named.entries.size());
  sorter.clear();
  for (std::int64_t i = 0; i < total; ++i) sorter.push(named.entries[i].lowerId, i);
  sorter.sortAscending();
  sorter.clear();
  for (std::int64_t i = 0; i < total; ++i) {
    std::int64_t e = sorter.sortedItemAt(i);
    sorter.push(named.entries[e].upperId, e);
  }
  sorter.sortAscending();
  int counter = 0;
  Entry const* previous = nullptr;
  for (std::int64_t i = 0; i < total; ++i) {
    Entry& e = named.entries[sorter.sortedItemAt(i)];
    if (!previous || previous->lowerId != e.lowerId || previous->upperId != e.upperId)
      ++counter;
    e.clusterId = counter;
    previous = &e;
  }
}

}  // namespace

void countFrequencies(std::vector<LinkedTree>& trees, int nTip) {
  const int k = static_cast<int>(trees.size());
  if (k == 0) return;
  Stage stage(trees);
  stage.lca.resize(k);
  stage.levels.resize(1);
  LevelList& top = stage.levels[0];
  top.start.resize(k + 1);
  std::int64_t total = 0;
  int largest = 0;
  for (int t = 0; t < k; ++t) {
    top.start[t] = total;
    total += trees[t].size();
    largest = std::max(largest, trees[t].size());
  }
  top.start[k] = total;
  top.entries.resize(total);
  for (int t = 0; t < k; ++t) {
    LinkedTree const& tree = trees[t];
    buildLca(tree, stage.lca[t]);
    Entry* e = top.entries.data() + top.start[t];
    for (int v = 0; v < tree.size(); ++v)
      e[v] = {v, tree.nodes[v].label, kNone, tree.nodes[v].parent, 0, 0, 0};
  }
  stage.entryOfNode.assign(largest, kNone);
  // No level holds more entries than the trees have nodes, and names are
  // counts of entries.
  stage.sorter.create(total, static_cast<int>(std::min<std::int64_t>(total, INT32_MAX - 1)));
  assignClusterIds(stage, 0, 0, nTip);
  LevelList const& named = stage.levels[0];
  std::vector<int> count(static_cast<std::size_t>(total) + 1, 0);
  for (Entry const& e : named.entries) ++count[e.clusterId];
  for (int t = 0; t < k; ++t) {
    Entry const* e = named.entries.data() + named.start[t];
    for (int v = 0; v < trees[t].size(); ++v)
      trees[t].nodes[e[v].node].freq = count[e[v].clusterId];
  }
}

}  // namespace frequency
