#include "clades/clade_annotation.h"

#include "clades/clade_table.h"
#include "clades/common_ancestor_heights.h"
#include "clades/tree_rounds.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace clades {

namespace {

// Support alone, for a tree whose rows are in preorder: one pass from the
// last row up, in which a node's cluster is complete when the row entering
// it is met, so that it is looked up there. Tips (and the whole set) are in
// every tree and are counted apart; an inner node's cluster is never one of
// them when rooted, and unrooted it names a tip's split only at a
// two-child root, whose other edge the tip's count already holds.
void countSupport(AnnotationPart& part, AnnotationTally const& tally,
                  rooted::EdgeList const& tree, int k, int r) {
  CladeTable const& table = tally.table;
  const int m = tree.rows();
  const int nTip = tree.nTip;
  const int nRun = table.nRun;
  const bool rooted = table.rooted;
  const std::size_t slots = static_cast<std::size_t>(tree.nNode) + 1;
  if (part.key.size() < slots) {
    part.key.resize(slots);
    part.size.resize(slots);
    part.holdsFirst.resize(slots);
  }
  ClusterKey* key = part.key.data();
  int* size = part.size.data();
  unsigned char* first = part.holdsFirst.data();
  int const* parent = tree.parent.data();
  int const* child = tree.child.data();
  key[tree.root] = ClusterKey{};
  size[tree.root] = 0;
  first[tree.root] = 0;
  for (int i = 0; i < m; ++i) {
    const int v = child[i];
    if (v <= nTip) {
      key[v] = table.tipKey[v - 1];
      size[v] = 1;
    } else {
      key[v] = ClusterKey{};
      size[v] = 0;
    }
    first[v] = v == 1;
  }
  for (int i = m - 1; i >= 0; --i) {
    const int v = child[i], p = parent[i];
    if (v > nTip) {
      std::size_t free = 0;
      int id;
      if (rooted || !first[v]) {
        id = table.index.find(key[v], size[v], table.size, free);
      } else {
        const ClusterKey other{tally.total.a - key[v].a, tally.total.b - key[v].b};
        id = table.index.find(other, nTip - size[v], table.size, free);
      }
      if (id >= nTip && part.lastTree[id] != k) {
        part.lastTree[id] = k;
        ++part.count[static_cast<std::size_t>(id) * nRun + r];
      }
    }
    key[p] += key[v];
    size[p] += size[v];
    first[p] |= first[v];
  }
}

std::size_t nodeSlots(AnnotationTally const& tally) {
  return static_cast<std::size_t>(tally.target.nNode) + 1;
}

// Memory for the common-ancestor heights of a round's trees, one per
// target node and tree: the round shrinks as the target grows.
constexpr std::size_t kHeightsPerRound = std::size_t{1} << 21;
constexpr int kTreesPerRound = 4096;

}  // namespace

AnnotationTally startAnnotation(rooted::EdgeList const& target, int nRun, bool rooted,
                                bool lengths, std::vector<int> const* expected) {
  AnnotationTally tally;
  tally.target = target;
  tally.lengths = lengths;
  tally.heights = rooted && lengths;
  tally.table = emptyCladeTable(target.nTip, nRun, rooted, lengths);
  {
    TreeClusters tc;
    readTreeClusters(target, tally.table.tipKey, rooted, false, tc);
    clusterIds(tally.table, tc, target, true, -1, tally.targetId);
  }
  for (ClusterKey const& key : tally.table.tipKey) tally.total += key;
  const int nIds = tally.table.clusters();
  tally.lengthValues.resize(nIds);
  tally.heightValues.resize(nIds);
  tally.caSum.assign(nodeSlots(tally), 0.0);
  tally.alone.assign(nRun, 0);
  if (expected) {
    for (std::size_t v = 1; v < nodeSlots(tally); ++v) {
      const int id = tally.targetId[v];
      if (id < 0) continue;
      if (tally.lengths) {
        tally.lengthValues[id].reserve((*expected)[v]);
        platform::populatePages(tally.lengthValues[id].data(), (*expected)[v] * sizeof(double));
      }
      if (tally.heights) {
        tally.heightValues[id].reserve((*expected)[v]);
        platform::populatePages(tally.heightValues[id].data(), (*expected)[v] * sizeof(double));
      }
    }
  }
  return tally;
}

AnnotationPart annotationPart(AnnotationTally const& tally) {
  const int nIds = tally.table.clusters();
  AnnotationPart part;
  part.lastTree.assign(nIds, -1);
  part.count.assign(static_cast<std::size_t>(nIds) * tally.table.nRun, 0);
  part.alone.assign(tally.table.nRun, 0);
  part.treesInRun.assign(tally.table.nRun, 0);
  part.length.resize(nIds);
  part.height.resize(nIds);
  if (tally.heights) part.ca = commonAncestorsOf(tally.target);
  return part;
}

namespace {

// Appends a value, asking for the cache line a few values on: a target's
// nodes fill as many lists as it has nodes, one value a tree each, too many
// for the machine to see coming, so that each list's next line would
// otherwise be waited for.
void pushValue(std::vector<double>& values, double x) {
  values.push_back(x);
  const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(&values.back()) + 64;
  platform::prefetch(reinterpret_cast<void const*>(ahead));
}

// A tree taken into the part, counted in run r: its number in the stretch,
// and whether its lengths (the tally takes them and the tree has them) and
// heights are read.
struct TreeReading {
  int k;
  bool lengths, heights;
};

TreeReading startTree(AnnotationPart& part, AnnotationTally const& tally,
                      rooted::EdgeList const& tree, int r) {
  ++part.treesInRun[r];
  const bool lengths = tally.lengths && !tree.length.empty();
  part.withoutLengths = part.withoutLengths || lengths != tally.lengths;
  return TreeReading{part.trees++, lengths, tally.heights && lengths};
}

// The values of a tree whose node ids (part.ids) and lengths (part.tc) are
// read: each of the target's clusters it holds counted once, with its
// length and height, and the common-ancestor heights of the target's nodes.
void addTreeValues(AnnotationPart& part, AnnotationTally const& tally,
                   rooted::EdgeList const& tree, int k, int r, bool lengths, bool heights) {
  const int nRun = tally.table.nRun;
  forEachClade(tree, tally.table.rooted, [&](int v, bool edge) {
    const int id = part.ids[v];
    if (id < 0) return;
    const bool len = lengths && edge;
    if (part.lastTree[id] != k) {
      part.lastTree[id] = k;
      ++part.count[static_cast<std::size_t>(id) * nRun + r];
      if (len) pushValue(part.length[id], part.tc.length[v]);
      if (heights) pushValue(part.height[id], part.tc.height[v]);
    } else if (len) {
      // an unrooted tree's two root edges: one split, their lengths added
      part.length[id].back() += part.tc.length[v];
    }
  });
  if (heights) {
    const std::size_t slots = nodeSlots(tally);
    part.caRows.resize(part.caRows.size() + slots);
    commonAncestorHeights(part.ca, tree, part.tc, part.caRows.data() + part.caRows.size() - slots);
  }
}

}  // namespace

void annotateTree(AnnotationPart& part, AnnotationTally const& tally,
                  rooted::EdgeList const& tree, int r) {
  const TreeReading read = startTree(part, tally, tree, r);
  CladeTable const& table = tally.table;
  // Without lengths the tips' clusters (and the whole set's) are counted
  // once for all such trees, when the tally is finished.
  if (!tally.lengths && tree.preorder) {
    countSupport(part, tally, tree, read.k, r);
    ++part.alone[r];
    return;
  }
  readTreeClusters(tree, table.tipKey, table.rooted, read.heights, part.tc);
  findClusterIds(table, part.tc, tree, part.ids);
  addTreeValues(part, tally, tree, read.k, r, read.lengths, read.heights);
}

namespace {

// annotateTree for a rooted tree whose inner nodes' clusters the sample's
// table numbered as `inner` lists them (TreeClades), tallyOf taking those
// numbers to the tally's.
void annotateKnownTree(AnnotationPart& part, AnnotationTally const& tally,
                       rooted::EdgeList const& tree, int r, int const* inner,
                       std::vector<int> const& tallyOf) {
  const TreeReading read = startTree(part, tally, tree, r);
  readTreeLengths(tree, read.heights, part.tc);
  const int nTip = tree.nTip;
  part.ids.resize(static_cast<std::size_t>(tree.nNode) + 1);
  std::fill(part.ids.begin(), part.ids.end(), -1);
  for (int t = 1; t <= nTip; ++t) part.ids[t] = t - 1;
  part.ids[tree.root] = nTip;
  for (int row = 0; row < tree.rows(); ++row)
    if (tree.child[row] > nTip) part.ids[tree.child[row]] = tallyOf[*inner++];
  addTreeValues(part, tally, tree, read.k, r, read.lengths, read.heights);
}

// The tally's id of each cluster of the sample's table (-1: not one of the
// target's): the tips' and the whole set's are the same in both, and the
// target's inner nodes are listed in `known` as they are in the tally.
std::vector<int> tallyIds(AnnotationTally const& tally, KnownClades const& known) {
  rooted::EdgeList const& target = tally.target;
  const int nTip = target.nTip;
  std::vector<int> tallyOf(known.tableClusters, -1);
  for (int id = 0; id <= nTip; ++id) tallyOf[id] = id;
  int const* inner = known.clades->ids.data() + known.clades->start[known.target];
  for (int row = 0; row < target.rows(); ++row)
    if (target.child[row] > nTip) tallyOf[*inner++] = tally.targetId[target.child[row]];
  return tallyOf;
}

}  // namespace

void lendValues(AnnotationTally& tally, AnnotationPart& part) {
  const int nIds = tally.table.clusters();
  for (int id = 0; id < nIds; ++id) {
    tally.lengthValues[id].swap(part.length[id]);
    tally.heightValues[id].swap(part.height[id]);
  }
  part.holdsTally = true;
}

void mergeAnnotationPart(AnnotationTally& tally, AnnotationPart& part) {
  const int nIds = tally.table.clusters();
  for (int id = 0; id < nIds; ++id) {
    std::vector<double>& length = part.length[id];
    std::vector<double>& height = part.height[id];
    if (part.holdsTally) {
      tally.lengthValues[id].swap(length);
      tally.heightValues[id].swap(height);
    } else {
      tally.lengthValues[id].insert(tally.lengthValues[id].end(), length.begin(), length.end());
      tally.heightValues[id].insert(tally.heightValues[id].end(), height.begin(), height.end());
      length.clear();
      height.clear();
    }
  }
  part.holdsTally = false;
  std::vector<int>& count = tally.table.count;
  for (std::size_t i = 0; i < count.size(); ++i) {
    count[i] += part.count[i];
    part.count[i] = 0;
  }
  for (std::size_t r = 0; r < part.alone.size(); ++r) {
    tally.alone[r] += part.alone[r];
    part.alone[r] = 0;
  }
  // each tree's heights added in tree order, as one pass over them adds them
  const std::size_t slots = nodeSlots(tally);
  for (std::size_t at = 0; at < part.caRows.size(); at += slots)
    for (std::size_t v = 1; v < slots; ++v) tally.caSum[v] += part.caRows[at + v];
  part.caRows.clear();
  for (std::size_t r = 0; r < part.treesInRun.size(); ++r) {
    tally.table.treesInRun[r] += part.treesInRun[r];
    part.treesInRun[r] = 0;
  }
  tally.withoutLengths = tally.withoutLengths || part.withoutLengths;
}

CladeAnnotation finishAnnotation(AnnotationTally& tally, int threads) {
  CladeTable& table = tally.table;
  const int nRun = table.nRun;
  const int nTrees = table.trees();
  const bool lengths = tally.lengths && !tally.withoutLengths;
  const bool heights = tally.heights && lengths;
  rooted::EdgeList const& target = tally.target;
  const int always = table.rooted ? target.nTip + 1 : target.nTip;
  for (int id = 0; id < always; ++id)
    for (int r = 0; r < nRun; ++r)
      table.count[static_cast<std::size_t>(id) * nRun + r] += tally.alone[r];

  // Spreads of each id once (the two root edges of an unrooted target share
  // theirs), on the threads too.
  const int nIds = table.clusters();
  const int nThreads = platform::threadCount(threads);
  std::vector<double> none;
  const Spread empty = spreadOf(none);
  std::vector<Spread> lengthOf(nIds, empty), heightOf(nIds, empty);
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic, 16) num_threads(nThreads) if (nThreads > 1)
#endif
  for (int id = 0; id < nIds; ++id) {
    if (lengths) lengthOf[id] = spreadOf(tally.lengthValues[id]);
    if (heights) heightOf[id] = spreadOf(tally.heightValues[id]);
  }
  std::vector<std::vector<double>>().swap(tally.lengthValues);
  std::vector<std::vector<double>>().swap(tally.heightValues);

  const std::size_t slots = nodeSlots(tally);
  CladeAnnotation out;
  out.nRun = nRun;
  out.trees = nTrees;
  out.lengths = lengths;
  out.heights = heights;
  out.count.assign(slots * nRun, 0);
  out.length.assign(slots, empty);
  out.height.assign(slots, empty);
  out.heightCa.assign(slots, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t v = 1; v < slots; ++v) {
    const int id = tally.targetId[v];
    if (id < 0) {
      if (static_cast<int>(v) == target.root)
        for (int r = 0; r < nRun; ++r) out.count[v * nRun + r] = table.treesInRun[r];
      continue;
    }
    for (int r = 0; r < nRun; ++r)
      out.count[v * nRun + r] = table.count[static_cast<std::size_t>(id) * nRun + r];
    out.length[v] = lengthOf[id];
    out.height[v] = heightOf[id];
    if (heights && nTrees > 0) out.heightCa[v] = tally.caSum[v] / nTrees;
  }
  return out;
}

void annotateStretch(AnnotationTally& tally, std::vector<AnnotationPart>& parts, int nTrees,
                     TreeAt const& treeAt, int const* run, KnownClades const* known) {
  std::vector<int> tallyOf;
  if (known) tallyOf = tallyIds(tally, *known);
  const int nThreads = static_cast<int>(parts.size());
  const std::size_t slots = nodeSlots(tally);
  const int perRound = tally.heights ? static_cast<int>(std::clamp<std::size_t>(
                                           kHeightsPerRound / slots, 16, kTreesPerRound))
                                     : kTreesPerRound;
  std::vector<int> used(nThreads, 0);
  auto round = [&](int from, int to) {
    // the first thread's trees come right after those merged
    lendValues(tally, parts[0]);
    splitRound(from, to, nThreads, [&](int t, int first, int last) {
      used[t] = last > first;
      for (int k = first; k < last; ++k) {
        rooted::EdgeList const& tree = treeAt(k, t);
        if (known)
          annotateKnownTree(parts[t], tally, tree, run[k],
                            known->clades->ids.data() + known->clades->start[k], tallyOf);
        else
          annotateTree(parts[t], tally, tree, run[k]);
      }
    });
  };
  auto merge = [&](int, int) {
    for (int t = 0; t < nThreads; ++t)
      if (used[t] || parts[t].holdsTally) mergeAnnotationPart(tally, parts[t]);
  };
  inRounds(nTrees, perRound, tally.target.rows(), round, merge);
}

void annotateStretch(AnnotationTally& tally, std::vector<AnnotationPart>& parts,
                     std::vector<rooted::EdgeList> const& trees, int const* run,
                     KnownClades const* known) {
  const int nTrees = static_cast<int>(trees.size());
  const bool lengths = tally.lengths;
  annotateStretch(tally, parts, nTrees, [&](int k, int) -> rooted::EdgeList const& {
    // the next tree's rows come from memory while this one is read
    if (k + 1 < nTrees) rooted::prefetchTree(trees[k + 1], lengths);
    return trees[k];
  }, run, known);
}

CladeAnnotation annotateClades(rooted::EdgeList const& target,
                               std::vector<rooted::EdgeList> const& trees,
                               std::vector<int> const& run, int nRun, bool rooted,
                               int threads, std::vector<int> const* expected,
                               KnownClades const* known) {
  bool lengths = !trees.empty();
  for (rooted::EdgeList const& tree : trees) lengths = lengths && !tree.length.empty();
  AnnotationTally tally = startAnnotation(target, nRun, rooted, lengths, expected);
  std::vector<AnnotationPart> parts(platform::threadCount(threads), annotationPart(tally));
  annotateStretch(tally, parts, trees, run.data(), known);
  parts.clear();
  return finishAnnotation(tally, threads);
}

std::vector<double> rowLengths(CladeAnnotation const& a, rooted::EdgeList const& target,
                               bool rooted, bool median) {
  const int m = target.rows();
  std::vector<double> out(m);
  int atRoot = 0;
  for (int r = 0; r < m; ++r) {
    Spread const& s = a.length[target.child[r]];
    out[r] = median ? s.median : s.mean;
    atRoot += target.parent[r] == target.root;
  }
  if (!rooted && atRoot == 2)
    for (int r = 0; r < m; ++r)
      if (target.parent[r] == target.root) out[r] /= 2;
  return out;
}

}  // namespace clades
