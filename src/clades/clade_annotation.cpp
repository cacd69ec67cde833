#include "clades/clade_annotation.h"

#include "clades/clade_table.h"
#include "clades/common_ancestor_heights.h"
#include "clades/tree_rounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace clades {

namespace {

// Doubles as unsigned keys in the same order: negative values have every
// bit flipped, others the sign bit set.
std::uint64_t orderKey(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

double fromOrderKey(std::uint64_t key) {
  const std::uint64_t bits = key >> 63 ? key & ~(std::uint64_t{1} << 63) : ~key;
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// Sorts by the keys' digits, lowest first (a stable pass per digit, of 8
// bits, or 11 for large samples, which then take 6 passes at most rather
// than 8): a sample of thousands of values in a few linear passes rather
// than n log n comparisons.
void sortValues(std::vector<double>& values) {
  const std::size_t n = values.size();
  if (n < 256) {
    std::sort(values.begin(), values.end());
    return;
  }
  std::vector<std::uint64_t> key(n), other(n);
  // Digits that every key shares need neither a count nor a pass (and
  // counting them would increment one cell n times in a row).
  std::uint64_t all = ~std::uint64_t{0}, any = 0;
  for (std::size_t i = 0; i < n; ++i) {
    key[i] = orderKey(values[i]);
    all &= key[i];
    any |= key[i];
  }
  const std::uint64_t varying = all ^ any;
  const int bits = n >= 8192 ? 11 : 8;
  const std::size_t cells = std::size_t{1} << bits;
  const std::uint64_t mask = cells - 1;
  int shift[8], passes = 0;
  for (int at = 0; at < 64; at += bits)
    if ((varying >> at) & mask) shift[passes++] = at;
  std::vector<std::size_t> count(static_cast<std::size_t>(passes) * cells, 0);
  for (int p = 0; p < passes; ++p) {
    std::size_t* c = count.data() + p * cells;
    const int at = shift[p];
    for (std::size_t i = 0; i < n; ++i) ++c[(key[i] >> at) & mask];
  }
  for (int p = 0; p < passes; ++p) {
    const int at = shift[p];
    std::size_t* c = count.data() + p * cells;
    std::size_t sum = 0;
    for (std::size_t d = 0; d < cells; ++d) {
      const std::size_t here = c[d];
      c[d] = sum;
      sum += here;
    }
    for (std::size_t i = 0; i < n; ++i) other[c[(key[i] >> at) & mask]++] = key[i];
    key.swap(other);
  }
  for (std::size_t i = 0; i < n; ++i) values[i] = fromOrderKey(key[i]);
}

}  // namespace

Spread spreadOf(std::vector<double>& values) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::size_t n = values.size();
  if (n == 0) return Spread{nan, nan, nan, nan};
  double sum = 0.0;
  for (double x : values) sum += x;
  sortValues(values);
  Spread s;
  s.mean = sum / static_cast<double>(n);
  s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  // ceil(0.95 n) in integers, where 0.95 * n could round up past a whole number
  const std::size_t k = static_cast<std::size_t>((std::uint64_t{95} * n + 99) / 100);
  std::size_t best = 0;
  for (std::size_t i = 1; i + k <= n; ++i)
    if (values[i + k - 1] - values[i] < values[best + k - 1] - values[best]) best = i;
  s.low = values[best];
  s.high = values[best + k - 1];
  return s;
}

namespace {

// One thread's share of a round: its scratch, and what its trees added.
struct AnnotationPart {
  TreeClusters tc;
  std::vector<int> ids, lastTree;  // lastTree[id]: the last tree that held it
  std::vector<int> count;          // id, run r: count[id * nRun + r]
  std::vector<std::vector<double>> length, height;  // per id, this round's
  CommonAncestorHeights ca;
  std::vector<ClusterKey> key;  // node -> key (support alone)
  std::vector<int> size;
  std::vector<unsigned char> holdsFirst;  // node -> whether tip 1 is below it
};

// Support alone, for a tree whose rows are in preorder: one pass from the
// last row up, in which a node's cluster is complete when the row entering
// it is met, so that it is looked up there. Tips (and the whole set) are in
// every tree and are counted apart; an inner node's cluster is never one of
// them when rooted, and unrooted it names a tip's split only at a
// two-child root, whose other edge the tip's count already holds.
void countSupport(AnnotationPart& part, CladeTable const& table, rooted::EdgeList const& tree,
                  int k, int r, ClusterKey total) {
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
        const ClusterKey other{total.a - key[v].a, total.b - key[v].b};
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

// Memory for the common-ancestor heights of a round's trees, one per
// target node and tree: the round shrinks as the target grows.
constexpr std::size_t kHeightsPerRound = std::size_t{1} << 21;
constexpr int kTreesPerRound = 4096;

}  // namespace

CladeAnnotation annotateClades(rooted::EdgeList const& target,
                               std::vector<rooted::EdgeList> const& trees,
                               std::vector<int> const& run, int nRun, bool rooted,
                               int threads, std::vector<int> const* expected) {
  bool lengths = !trees.empty();
  for (rooted::EdgeList const& tree : trees) lengths = lengths && !tree.length.empty();
  const bool heights = rooted && lengths;
  // A table of the target's clusters only, which the trees then fill.
  CladeTable table = emptyCladeTable(target.nTip, nRun, rooted, lengths);
  std::vector<int> targetId;
  {
    TreeClusters tc;
    readTreeClusters(target, table.tipKey, rooted, false, tc);
    clusterIds(table, tc, target, true, -1, targetId);
  }
  const int nIds = table.clusters();
  const int nTrees = static_cast<int>(trees.size());
  for (int k = 0; k < nTrees; ++k) ++table.treesInRun[run[k]];

  const int nThreads = platform::threadCount(threads);
  std::vector<AnnotationPart> parts(nThreads);
  for (AnnotationPart& part : parts) {
    part.lastTree.assign(nIds, -1);
    part.count.assign(static_cast<std::size_t>(nIds) * nRun, 0);
    part.length.resize(nIds);
    part.height.resize(nIds);
    if (heights) part.ca = commonAncestorsOf(target);
  }
  const std::size_t slots = static_cast<std::size_t>(target.nNode) + 1;
  const int perRound =
      heights ? static_cast<int>(std::clamp<std::size_t>(kHeightsPerRound / slots, 16, kTreesPerRound))
              : kTreesPerRound;
  std::vector<double> caRows(heights ? slots * perRound : 0), caSum(slots, 0.0);
  std::vector<std::vector<double>> lengthValues(nIds), heightValues(nIds);
  if (expected) {
    for (std::size_t v = 1; v < slots; ++v) {
      const int id = targetId[v];
      if (id < 0) continue;
      if (lengths) lengthValues[id].reserve((*expected)[v]);
      if (heights) heightValues[id].reserve((*expected)[v]);
    }
  }

  ClusterKey total;
  for (ClusterKey const& key : table.tipKey) total += key;
  // Without lengths the tips' clusters (and the whole set's) are counted
  // once for all trees, after the passes.
  auto supportAlone = [&](rooted::EdgeList const& tree) { return !lengths && tree.preorder; };
  auto readTree = [&](AnnotationPart& part, int k, int from) {
    rooted::EdgeList const& tree = trees[k];
    if (supportAlone(tree)) {
      countSupport(part, table, tree, k, run[k], total);
      return;
    }
    readTreeClusters(tree, table.tipKey, rooted, heights, part.tc);
    findClusterIds(table, part.tc, tree, part.ids);
    const int r = run[k];
    forEachClade(tree, rooted, [&](int v, bool edge) {
      const int id = part.ids[v];
      if (id < 0) return;
      const bool len = lengths && edge;
      if (part.lastTree[id] != k) {
        part.lastTree[id] = k;
        ++part.count[static_cast<std::size_t>(id) * nRun + r];
        if (len) part.length[id].push_back(part.tc.length[v]);
        if (heights) part.height[id].push_back(part.tc.height[v]);
      } else if (len) {
        // an unrooted tree's two root edges: one split, their lengths added
        part.length[id].back() += part.tc.length[v];
      }
    });
    if (heights)
      commonAncestorHeights(part.ca, tree, part.tc,
                            caRows.data() + static_cast<std::size_t>(k - from) * slots);
  };
  auto round = [&](int from, int to) {
    splitRound(from, to, nThreads, [&](int t, int first, int last) {
      for (int k = first; k < last; ++k) readTree(parts[t], k, from);
    });
  };
  auto merge = [&](int from, int to) {
    for (AnnotationPart& part : parts) {
      for (int id = 0; id < nIds; ++id) {
        lengthValues[id].insert(lengthValues[id].end(), part.length[id].begin(), part.length[id].end());
        heightValues[id].insert(heightValues[id].end(), part.height[id].begin(), part.height[id].end());
        part.length[id].clear();
        part.height[id].clear();
      }
    }
    if (!heights) return;
    for (int k = from; k < to; ++k) {
      double const* row = caRows.data() + static_cast<std::size_t>(k - from) * slots;
      for (std::size_t v = 1; v < slots; ++v) caSum[v] += row[v];
    }
  };
  inRounds(nTrees, perRound, trees.empty() ? 1 : trees.front().rows(), round, merge);
  for (AnnotationPart const& part : parts)
    for (std::size_t i = 0; i < table.count.size(); ++i) table.count[i] += part.count[i];
  std::vector<int> alone(nRun, 0);
  for (int k = 0; k < nTrees; ++k) alone[run[k]] += supportAlone(trees[k]);
  const int always = rooted ? target.nTip + 1 : target.nTip;
  for (int id = 0; id < always; ++id)
    for (int r = 0; r < nRun; ++r) table.count[static_cast<std::size_t>(id) * nRun + r] += alone[r];
  parts.clear();

  // Spreads of each id once (the two root edges of an unrooted target share
  // theirs), on the threads too.
  std::vector<double> none;
  const Spread empty = spreadOf(none);
  std::vector<Spread> lengthOf(nIds, empty), heightOf(nIds, empty);
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic, 16) num_threads(nThreads) if (nThreads > 1)
#endif
  for (int id = 0; id < nIds; ++id) {
    if (lengths) lengthOf[id] = spreadOf(lengthValues[id]);
    if (heights) heightOf[id] = spreadOf(heightValues[id]);
  }

  CladeAnnotation out;
  out.nRun = nRun;
  out.lengths = lengths;
  out.heights = heights;
  out.count.assign(slots * nRun, 0);
  out.length.assign(slots, empty);
  out.height.assign(slots, empty);
  out.heightCa.assign(slots, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t v = 1; v < slots; ++v) {
    const int id = targetId[v];
    if (id < 0) {
      if (static_cast<int>(v) == target.root)
        for (int r = 0; r < nRun; ++r) out.count[v * nRun + r] = table.treesInRun[r];
      continue;
    }
    for (int r = 0; r < nRun; ++r)
      out.count[v * nRun + r] = table.count[static_cast<std::size_t>(id) * nRun + r];
    out.length[v] = lengthOf[id];
    out.height[v] = heightOf[id];
    if (heights && nTrees > 0) out.heightCa[v] = caSum[v] / nTrees;
  }
  return out;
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
