#include "clades/clade_table.h"

#include "clades/cluster_keys.h"

#include "entry/interrupt_poll.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace clades {

namespace {

// Rows in preorder for a tree whose rows are not: a walk from the root by
// an explicit stack, children in row order.
void walkRows(rooted::EdgeList const& tree, TreeClusters& out) {
  const int m = tree.rows();
  out.first.assign(static_cast<std::size_t>(tree.nNode) + 2, 0);
  for (int r = 0; r < m; ++r) ++out.first[tree.parent[r] + 1];
  for (int v = 0; v <= tree.nNode; ++v) out.first[v + 1] += out.first[v];
  out.byParent.resize(m);
  out.stack.assign(out.first.begin(), out.first.end() - 1);  // fill cursors
  for (int r = 0; r < m; ++r) out.byParent[out.stack[tree.parent[r]]++] = r;
  out.rowOrder.clear();
  out.stack.clear();
  for (int k = out.first[tree.root + 1] - 1; k >= out.first[tree.root]; --k)
    out.stack.push_back(out.byParent[k]);
  while (!out.stack.empty()) {
    const int r = out.stack.back();
    out.stack.pop_back();
    out.rowOrder.push_back(r);
    const int c = tree.child[r];
    for (int k = out.first[c + 1] - 1; k >= out.first[c]; --k)
      out.stack.push_back(out.byParent[k]);
  }
}

ClusterKey complementKey(ClusterKey const& total, ClusterKey const& part) {
  return ClusterKey{total.a - part.a, total.b - part.b};
}

int newCluster(CladeTable& table, ClusterKey key, int size, std::size_t free,
               Witness where) {
  const int id = table.index.add(key, free);
  table.size.push_back(size);
  table.count.insert(table.count.end(), table.nRun, 0);
  table.witness.push_back(where);
  table.lengthSum.push_back(0.0);
  table.heightSum.push_back(0.0);
  table.lastTree.push_back(-1);
  return id;
}

}  // namespace

int CladeTable::trees() const {
  return std::accumulate(treesInRun.begin(), treesInRun.end(), 0);
}

int CladeTable::total(int cluster) const {
  int sum = 0;
  for (int r = 0; r < nRun; ++r) sum += count[static_cast<std::size_t>(cluster) * nRun + r];
  return sum;
}

namespace {

using platform::prefetchAll;

// out.rowOrder as TreeClusters keeps it: none for rows already in preorder.
void orderRows(rooted::EdgeList const& tree, TreeClusters& out) {
  if (tree.preorder)
    out.rowOrder.clear();
  else
    walkRows(tree, out);
}

// Whether every node number 1..nNode is used (none was collapsed away), so
// that the walks write every slot but 0 and the root's.
bool everyNumberUsed(rooted::EdgeList const& tree) { return tree.rows() + 1 == tree.nNode; }

}  // namespace

void readClusterKeys(rooted::EdgeList const& tree, std::vector<ClusterKey> const& tipKey,
                     bool rooted, TreeClusters& out) {
  const int m = tree.rows();
  const int nTip = tree.nTip;
  const std::size_t slots = static_cast<std::size_t>(tree.nNode) + 1;
  prefetchAll(tree.parent.data(), m);
  prefetchAll(tree.child.data(), m);
  orderRows(tree, out);
  out.key.resize(slots);
  out.size.resize(slots);
  ClusterKey* key = out.key.data();
  int* size = out.size.data();
  // Cleared bytewise for every tree of a sample (a key of all 0 bits is
  // the empty set's).
  std::memset(static_cast<void*>(key), 0, slots * sizeof(ClusterKey));
  std::memset(size, 0, slots * sizeof(int));
  std::copy(tipKey.begin(), tipKey.begin() + nTip, key + 1);
  std::fill(size + 1, size + nTip + 1, 1);
  int const* parent = tree.parent.data();
  int const* child = tree.child.data();
  if (tree.preorder) {
    for (int r = m - 1; r >= 0; --r) {
      key[parent[r]] += key[child[r]];
      size[parent[r]] += size[child[r]];
    }
  } else {
    for (int i = m - 1; i >= 0; --i) {
      const int r = out.rowOrder[i];
      key[parent[r]] += key[child[r]];
      size[parent[r]] += size[child[r]];
    }
  }
  if (!rooted) {
    // The nodes whose clusters hold tip 1 are its ancestors: they name the
    // other side of their edges.
    std::vector<int>& up = out.first;  // parent of each node, for the climb
    up.assign(slots, 0);
    for (int r = 0; r < m; ++r) up[child[r]] = parent[r];
    const ClusterKey total = out.key[tree.root];
    for (int v = 1; v != tree.root; v = up[v]) {
      out.key[v] = complementKey(total, out.key[v]);
      out.size[v] = nTip - out.size[v];
    }
  }
}

namespace {

// The lengths (and heights) part of readTreeClusters, the rows' order read.
void readLengths(rooted::EdgeList const& tree, bool heights, TreeClusters& out) {
  const int m = tree.rows();
  const int nTip = tree.nTip;
  const std::size_t slots = static_cast<std::size_t>(tree.nNode) + 1;
  const bool lengths = !tree.length.empty();
  if (!lengths) {
    out.length.clear();
    return;
  }
  // Every slot a walk does not write is 0.
  const bool full = everyNumberUsed(tree);
  if (full) {
    out.length.resize(slots);
    out.length[0] = out.length[tree.root] = 0.0;
  } else {
    out.length.assign(slots, 0.0);
  }
  int const* parent = tree.parent.data();
  int const* child = tree.child.data();
  double const* rowLength = tree.length.data();
  double* length = out.length.data();
  if (!heights) {
    for (int r = 0; r < m; ++r) length[child[r]] = rowLength[r];
    return;
  }
  // Depth from the root along the lengths, then heights below the deepest
  // tip (tips at 0 in an ultrametric tree).
  if (full) {
    out.height.resize(slots);
    out.depth.resize(slots);
    out.height[0] = out.height[tree.root] = 0.0;
    out.depth[0] = out.depth[tree.root] = 0;
  } else {
    out.height.assign(slots, 0.0);
    out.depth.assign(slots, 0);
  }
  double* height = out.height.data();
  int* depth = out.depth.data();
  if (tree.preorder) {
    for (int r = 0; r < m; ++r) {
      const int c = child[r], p = parent[r];
      length[c] = rowLength[r];
      height[c] = height[p] + rowLength[r];
      depth[c] = depth[p] + 1;
    }
  } else {
    for (int r = 0; r < m; ++r) length[child[r]] = rowLength[r];
    for (int r : out.rowOrder) {
      const int c = child[r], p = parent[r];
      height[c] = height[p] + length[c];
      depth[c] = depth[p] + 1;
    }
  }
  double deepest = height[1];
  for (int t = 2; t <= nTip; ++t) deepest = std::max(deepest, height[t]);
  for (std::size_t v = 1; v < slots; ++v) height[v] = deepest - height[v];
}

}  // namespace

void readTreeClusters(rooted::EdgeList const& tree, std::vector<ClusterKey> const& tipKey,
                      bool rooted, bool heights, TreeClusters& out) {
  if (!tree.length.empty()) prefetchAll(tree.length.data(), tree.length.size());
  readClusterKeys(tree, tipKey, rooted, out);
  readLengths(tree, heights, out);
}

void readTreeLengths(rooted::EdgeList const& tree, bool heights, TreeClusters& out) {
  orderRows(tree, out);
  readLengths(tree, heights, out);
}

CladeTable emptyCladeTable(int nTip, int nRun, bool rooted, bool lengths) {
  CladeTable table;
  table.nTip = nTip;
  table.nRun = nRun;
  table.rooted = rooted;
  table.lengths = lengths;
  table.treesInRun.assign(nRun, 0);
  table.tipKey = rooted::tipKeys(nTip);
  ClusterKey total;
  for (ClusterKey const& k : table.tipKey) total += k;
  table.index.reserve(static_cast<std::size_t>(nTip) + 1);
  auto add = [&](ClusterKey key, int size) {
    std::size_t free = 0;
    table.index.find(key, size, table.size, free);
    newCluster(table, key, size, free, Witness{});
  };
  for (int t = 1; t <= nTip; ++t) {
    if (!rooted && t == 1)
      add(complementKey(total, table.tipKey[0]), nTip - 1);
    else
      add(table.tipKey[t - 1], 1);
  }
  if (rooted) add(total, nTip);
  return table;
}

namespace {

// The lookups of clusterIds and findClusterIds: `add` gives a cluster the
// table lacks its id, or -1.
template <class Add>
void lookUpClusters(CladeTable const& table, TreeClusters const& tree,
                    rooted::EdgeList const& edges, std::vector<int>& ids, Add&& add) {
  const int m = edges.rows();
  const int nTip = edges.nTip;
  // -1 is every bit set
  ids.resize(static_cast<std::size_t>(edges.nNode) + 1);
  std::memset(ids.data(), 0xFF, ids.size() * sizeof(int));
  for (int t = 1; t <= nTip; ++t) ids[t] = t - 1;
  if (table.rooted) ids[edges.root] = nTip;
  constexpr int kAhead = 8;
  for (int r = 0; r < m; ++r) {
    if (r + kAhead < m) {
      const int ahead = edges.child[r + kAhead];
      if (ahead > nTip) table.index.prefetch(tree.key[ahead].a);
    }
    const int v = edges.child[r];
    if (v <= nTip) continue;
    std::size_t free = 0;
    const int id = table.index.find(tree.key[v], tree.size[v], table.size, free);
    ids[v] = id >= 0 ? id : add(v, free);
  }
}

}  // namespace

void clusterIds(CladeTable& table, TreeClusters const& tree, rooted::EdgeList const& edges,
                bool grow, int treeNumber, std::vector<int>& ids) {
  if (!grow) {
    findClusterIds(table, tree, edges, ids);
    return;
  }
  table.index.reserve(static_cast<std::size_t>(edges.rows()));
  lookUpClusters(table, tree, edges, ids, [&](int v, std::size_t free) {
    return newCluster(table, tree.key[v], tree.size[v], free, Witness{treeNumber, v});
  });
}

void findClusterIds(CladeTable const& table, TreeClusters const& tree,
                    rooted::EdgeList const& edges, std::vector<int>& ids) {
  lookUpClusters(table, tree, edges, ids, [](int, std::size_t) { return -1; });
}

void addTree(CladeTable& table, rooted::EdgeList const& tree, int run, int treeNumber,
             bool grow, CladeScratch& scratch) {
  // A tree without lengths in a table with them adds nothing to the sums.
  const bool lengths = table.lengths && !tree.length.empty();
  const bool heights = table.rooted && lengths;
  TreeClusters& tc = scratch.tc;
  std::vector<int>& ids = scratch.ids;
  if (lengths)
    readTreeClusters(tree, table.tipKey, table.rooted, heights, tc);
  else
    readClusterKeys(tree, table.tipKey, table.rooted, tc);
  clusterIds(table, tc, tree, grow, treeNumber, ids);
  ++table.treesInRun[run];
  forEachClade(tree, table.rooted, [&](int v, bool edge) {
    const int id = ids[v];
    if (id < 0) return;
    if (table.lastTree[id] != treeNumber) {
      table.lastTree[id] = treeNumber;
      ++table.count[static_cast<std::size_t>(id) * table.nRun + run];
      if (heights) table.heightSum[id] += tc.height[v];
    }
    // An unrooted tree's two root edges name one split: their lengths add.
    if (lengths && edge) table.lengthSum[id] += tc.length[v];
  });
}

void countTrees(CladeTable& table, std::vector<rooted::EdgeList> const& trees,
                std::vector<int> const& run, bool grow) {
  std::fill(table.lastTree.begin(), table.lastTree.end(), -1);
  CladeScratch scratch;
  entry::InterruptPoll poll;
  const int n = static_cast<int>(trees.size());
  for (int k = 0; k < n; ++k) {
    // the next tree comes from memory while this one is read
    if (k + 1 < n) rooted::prefetchTree(trees[k + 1], table.lengths);
    addTree(table, trees[k], run[k], k, grow, scratch);
    poll.add(trees[k].rows());
  }
}

void mergeCladeTables(CladeTable& into, CladeTable const& from, int treeOffset,
                      std::vector<int>* idOf) {
  if (idOf) idOf->resize(static_cast<std::size_t>(from.clusters()));
  for (int r = 0; r < into.nRun; ++r) into.treesInRun[r] += from.treesInRun[r];
  into.index.reserve(static_cast<std::size_t>(from.clusters()));
  for (int c = 0; c < from.clusters(); ++c) {
    std::size_t free = 0;
    int id = into.index.find(from.index.key[c], from.size[c], into.size, free);
    if (id < 0) {
      Witness w = from.witness[c];
      if (w.tree >= 0) w.tree += treeOffset;
      id = newCluster(into, from.index.key[c], from.size[c], free, w);
    }
    if (idOf) (*idOf)[static_cast<std::size_t>(c)] = id;
    for (int r = 0; r < into.nRun; ++r)
      into.count[static_cast<std::size_t>(id) * into.nRun + r] +=
          from.count[static_cast<std::size_t>(c) * from.nRun + r];
    into.lengthSum[id] += from.lengthSum[c];
    into.heightSum[id] += from.heightSum[c];
  }
}

CladeTable buildCladeTable(std::vector<rooted::EdgeList> const& trees,
                           std::vector<int> const& run, int nRun, bool rooted, bool sums) {
  const int nTip = trees.empty() ? 0 : trees.front().nTip;
  bool lengths = sums && !trees.empty();
  for (rooted::EdgeList const& tree : trees) lengths = lengths && !tree.length.empty();
  CladeTable table = emptyCladeTable(nTip, nRun, rooted, lengths);
  countTrees(table, trees, run, true);
  return table;
}

void cladeTips(CladeTable const& table, std::vector<rooted::EdgeList> const& trees,
               std::vector<int> const& clusters, std::vector<int>& tips,
               std::vector<std::size_t>& start) {
  const int nTip = table.nTip;
  const std::size_t n = clusters.size();
  // Each cluster's tips go to its own stretch, filled tree by tree.
  start.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) start[i + 1] = start[i] + table.size[clusters[i]];
  tips.assign(start[n], 0);
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return table.witness[clusters[x]].tree < table.witness[clusters[y]].tree;
  });
  std::vector<int> first, kids, stack, below;
  std::vector<unsigned char> inside;
  int built = -1;
  entry::InterruptPoll poll;
  for (std::size_t i : order) {
    const int c = clusters[i];
    int* out = tips.data() + start[i];
    Witness const w = table.witness[c];
    if (w.tree < 0) {
      // a tip's cluster or the whole set
      if (c == nTip) {
        std::iota(out, out + nTip, 1);
      } else if (!table.rooted && c == 0) {
        std::iota(out, out + nTip - 1, 2);
      } else {
        out[0] = c + 1;
      }
      continue;
    }
    rooted::EdgeList const& tree = trees[w.tree];
    if (built != w.tree) {
      built = w.tree;
      first.assign(static_cast<std::size_t>(tree.nNode) + 2, 0);
      for (int r = 0; r < tree.rows(); ++r) ++first[tree.parent[r] + 1];
      for (int v = 0; v <= tree.nNode; ++v) first[v + 1] += first[v];
      kids.resize(tree.rows());
      stack.assign(first.begin(), first.end() - 1);
      for (int r = 0; r < tree.rows(); ++r) kids[stack[tree.parent[r]]++] = tree.child[r];
    }
    below.clear();
    stack.assign(1, w.node);
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      if (v <= nTip) {
        below.push_back(v);
        continue;
      }
      for (int k = first[v]; k < first[v + 1]; ++k) stack.push_back(kids[k]);
    }
    std::sort(below.begin(), below.end());
    if (!table.rooted && below.front() == 1) {
      // the side away from tip 1
      inside.assign(static_cast<std::size_t>(nTip) + 1, 0);
      for (int t : below) inside[t] = 1;
      for (int t = 1; t <= nTip; ++t)
        if (!inside[t]) *out++ = t;
    } else {
      std::copy(below.begin(), below.end(), out);
    }
    poll.add(static_cast<std::int64_t>(below.size()) + 1);
  }
}

}  // namespace clades
