#include "clades/clade_annotation.h"

#include "clades/clade_table.h"
#include "clades/common_ancestor_heights.h"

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

// Sorts by the keys' bytes, lowest first (a stable pass per byte, skipped
// where every value has the same byte): a sample of thousands of values in
// a few linear passes rather than n log n comparisons.
void sortValues(std::vector<double>& values) {
  const std::size_t n = values.size();
  if (n < 256) {
    std::sort(values.begin(), values.end());
    return;
  }
  std::vector<std::uint64_t> key(n), other(n);
  std::vector<std::size_t> count(8 * 256, 0);
  for (std::size_t i = 0; i < n; ++i) {
    key[i] = orderKey(values[i]);
    for (int b = 0; b < 8; ++b) ++count[b * 256 + ((key[i] >> (8 * b)) & 255)];
  }
  for (int b = 0; b < 8; ++b) {
    std::size_t* c = count.data() + b * 256;
    if (std::find(c, c + 256, n) != c + 256) continue;
    std::size_t at = 0;
    for (int d = 0; d < 256; ++d) {
      const std::size_t here = c[d];
      c[d] = at;
      at += here;
    }
    for (std::size_t i = 0; i < n; ++i) other[c[(key[i] >> (8 * b)) & 255]++] = key[i];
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

CladeAnnotation annotateClades(rooted::EdgeList const& target,
                               std::vector<rooted::EdgeList> const& trees,
                               std::vector<int> const& run, int nRun, bool rooted) {
  bool lengths = !trees.empty();
  for (rooted::EdgeList const& tree : trees) lengths = lengths && !tree.length.empty();
  const bool heights = rooted && lengths;
  // A table of the target's clusters only, which the trees then fill.
  CladeTable table = emptyCladeTable(target.nTip, nRun, rooted, lengths);
  TreeClusters tc;
  std::vector<int> targetId;
  readTreeClusters(target, table.tipKey, rooted, false, tc);
  clusterIds(table, tc, target, true, -1, targetId);
  CladeSamples samples;
  samples.kept = table.clusters();
  samples.length.resize(samples.kept);
  samples.height.resize(samples.kept);
  CommonAncestorHeights ca;
  TreeVisit visit;
  if (heights) {
    ca = commonAncestorsOf(target);
    visit = [&ca](int, rooted::EdgeList const& tree, TreeClusters const& clusters) {
      addCommonAncestorHeights(ca, tree, clusters);
    };
  }
  countTrees(table, trees, run, false, &samples, heights ? &visit : nullptr);

  CladeAnnotation out;
  out.nRun = nRun;
  out.lengths = lengths;
  out.heights = heights;
  const std::size_t slots = static_cast<std::size_t>(target.nNode) + 1;
  out.count.assign(slots * nRun, 0);
  std::vector<double> none;
  const Spread empty = spreadOf(none);
  out.length.assign(slots, empty);
  out.height.assign(slots, empty);
  out.heightCa.assign(slots, std::numeric_limits<double>::quiet_NaN());
  // Each id once: the two root edges of an unrooted target share theirs.
  std::vector<Spread> lengthOf(table.clusters(), empty), heightOf(table.clusters(), empty);
  for (int id = 0; id < table.clusters(); ++id) {
    if (lengths) lengthOf[id] = spreadOf(samples.length[id]);
    if (heights) heightOf[id] = spreadOf(samples.height[id]);
  }
  const double nTrees = static_cast<double>(trees.size());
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
    if (heights && nTrees > 0) out.heightCa[v] = ca.sum[v] / nTrees;
  }
  return out;
}

}  // namespace clades
