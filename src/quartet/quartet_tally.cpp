// The tally reads a quartet's state from the trees the splits form instead of
// testing rows one by one. A run of pairwise compatible splits is a rooted
// tree (rooted at tip 0, its clusters being the canonical sides); within it
// every split that resolves a quartet gives the same state, and that state
// follows from the depths of the four tips' pairwise common ancestors, where
// the depth of the common ancestor of x and y is the number of clusters that
// hold both. So a tree's distinct splits are cut, in order, into maximal runs
// of pairwise compatible splits; the first run that resolves a quartet holds
// its first resolving row. Almost every tree is a single run; those are
// tallied together, 16 quartets at a time, one vector step per tree.
#include "quartet/quartet_tally.h"

#include "quartet/quartet_tables.h"
#include "quartet/split_compatibility.h"

#include <algorithm>
#include <cstddef>

namespace quartet {

namespace {

// Lanes per step of the quartet walk; depth rows are padded to a multiple.
constexpr int kLanes = 16;
// Trees tallied together; their byte counters cannot overflow and their
// depth tables (64 x 112 x 112 bytes at 100 tips) stay in a core's cache.
constexpr int kGroup = 64;

// Depth table of one run of compatible splits: row x, column y (both padded
// to `stride`) = number of clusters of the run that hold tips x and y.
// Depths stay below 100, so signed bytes hold them and compare directly.
using DepthTable = std::vector<std::int8_t>;

void add_cluster(DepthTable& depth, int stride, std::vector<std::int16_t> const& tips,
                 std::vector<std::uint8_t>& member) {
  std::fill(member.begin(), member.end(), 0);
  for (std::int16_t x : tips) member[x] = 1;
  for (std::int16_t x : tips) {
    std::int8_t* row = depth.data() + static_cast<std::size_t>(x) * stride;
    for (int y = 0; y < stride; ++y) row[y] = static_cast<std::int8_t>(row[y] + member[y]);
  }
}

// The distinct splits of one tree that can resolve a quartet (two tips or
// more on each side), cut into maximal runs of pairwise compatible splits.
std::vector<std::vector<std::int32_t>> compatible_runs(QuartetSplitPool const& pool,
                                                       std::vector<std::int32_t> const& members) {
  std::vector<std::vector<std::int32_t>> runs;
  for (std::int32_t s : members) {
    if (pool.light_side[s] < 2) continue;
    bool fits = !runs.empty();
    if (fits)
      for (std::int32_t r : runs.back())
        if (!compatible(pool.sides[r], pool.sides[s])) {
          fits = false;
          break;
        }
    if (!fits) runs.emplace_back();
    runs.back().push_back(s);
  }
  return runs;
}

DepthTable depth_table(QuartetSplitPool const& pool, std::vector<std::int32_t> const& run,
                       int stride, std::vector<std::uint8_t>& member) {
  DepthTable depth(static_cast<std::size_t>(stride) * stride, 0);
  for (std::int32_t s : run) add_cluster(depth, stride, pool.split_tips[s], member);
  return depth;
}

// Whether one run resolves quartet (a, b, c, d) as ab|cd, ac|bd or ad|bc,
// given the depths of the six common ancestors. A cluster holds x and y but
// neither of the other two tips exactly when their common ancestor lies
// strictly deeper than those of x with each of the others.
struct Resolution {
  std::uint8_t ab_cd, ac_bd, ad_bc;
};

inline Resolution resolve(std::int8_t ab, std::int8_t ac, std::int8_t bc,
                          std::int8_t ad, std::int8_t bd, std::int8_t cd) {
  Resolution r;
  r.ab_cd = static_cast<std::uint8_t>(((ab > ac) & (ab > ad)) | ((cd > ac) & (cd > bc)));
  r.ac_bd = static_cast<std::uint8_t>(((ac > ab) & (ac > ad)) | ((bd > ab) & (bd > bc)));
  r.ad_bc = static_cast<std::uint8_t>(((ad > ab) & (ad > ac)) | ((bc > ab) & (bc > bd)));
  return r;
}

struct TallyFrame {
  int n_tip;
  int stride;
  QuartetRanks ranks;
};

// Single-run trees, kGroup at a time: per triple (a, b, c), byte counters
// over d of the trees giving each state, added to the tally once per group.
void tally_single_runs(TallyFrame const& f, std::vector<DepthTable const*> const& group,
                       std::vector<std::int32_t>& counts) {
  const int n = f.n_tip, stride = f.stride;
  alignas(64) std::uint8_t c1[kMaxTips + kLanes], c2[kMaxTips + kLanes],
      c3[kMaxTips + kLanes];
  for (int a = 0; a + 3 < n; ++a) {
    Rcpp::checkUserInterrupt();
    for (int b = a + 1; b + 2 < n; ++b) {
      for (int c = b + 1; c + 1 < n; ++c) {
        const int lo = (c + 1) / kLanes * kLanes;
        std::fill(c1 + lo, c1 + stride, 0);
        std::fill(c2 + lo, c2 + stride, 0);
        std::fill(c3 + lo, c3 + stride, 0);
        for (DepthTable const* table : group) {
          std::int8_t const* ra = table->data() + static_cast<std::size_t>(a) * stride;
          std::int8_t const* rb = table->data() + static_cast<std::size_t>(b) * stride;
          std::int8_t const* rc = table->data() + static_cast<std::size_t>(c) * stride;
          const std::int8_t ab = ra[b], ac = ra[c], bc = rb[c];
          for (int d0 = lo; d0 < stride; d0 += kLanes) {
            for (int k = 0; k < kLanes; ++k) {
              const int d = d0 + k;
              const Resolution r = resolve(ab, ac, bc, ra[d], rb[d], rc[d]);
              c1[d] += r.ad_bc;
              c2[d] += r.ac_bd;
              c3[d] += r.ab_cd;
            }
          }
        }
        std::int32_t* out = counts.data() + 4 * static_cast<std::size_t>(f.ranks.rank(a, b, c, 0));
        for (int d = c + 1; d < n; ++d) {
          out[4 * d + 1] += c1[d];
          out[4 * d + 2] += c2[d];
          out[4 * d + 3] += c3[d];
        }
      }
    }
  }
}

// A tree of several runs: each quartet takes the state of the first run that
// resolves it.
void tally_crossing_tree(TallyFrame const& f, QuartetSplitPool const& pool,
                         std::vector<std::vector<std::int32_t>> const& runs,
                         std::vector<std::uint8_t>& state, std::vector<std::uint8_t>& member,
                         std::vector<std::int32_t>& counts) {
  const int n = f.n_tip, stride = f.stride;
  std::fill(state.begin(), state.end(), 0);
  for (auto const& run : runs) {
    Rcpp::checkUserInterrupt();
    const DepthTable table = depth_table(pool, run, stride, member);
    for (int a = 0; a + 3 < n; ++a) {
      std::int8_t const* ra = table.data() + static_cast<std::size_t>(a) * stride;
      for (int b = a + 1; b + 2 < n; ++b) {
        std::int8_t const* rb = table.data() + static_cast<std::size_t>(b) * stride;
        for (int c = b + 1; c + 1 < n; ++c) {
          std::int8_t const* rc = table.data() + static_cast<std::size_t>(c) * stride;
          const std::int8_t ab = ra[b], ac = ra[c], bc = rb[c];
          std::uint8_t* st = state.data() + f.ranks.rank(a, b, c, 0);
          for (int d = c + 1; d < n; ++d) {
            const Resolution r = resolve(ab, ac, bc, ra[d], rb[d], rc[d]);
            const std::uint8_t h =
                static_cast<std::uint8_t>(3 * r.ab_cd + 2 * r.ac_bd + r.ad_bc);
            st[d] = st[d] ? st[d] : h;
          }
        }
      }
    }
  }
  for (std::size_t q = 0; q < state.size(); ++q) ++counts[4 * q + state[q]];
}

}  // namespace

std::vector<std::int32_t> tally_quartets(QuartetSplitPool const& pool, int n_trees) {
  const int n = pool.n_tip;
  const std::size_t n_quartets = quartet_total(n);
  TallyFrame f{n, (n + kLanes - 1) / kLanes * kLanes, quartet_ranks(n)};
  std::vector<std::int32_t> counts(4 * n_quartets, 0);
  std::vector<std::uint8_t> member(f.stride), state;
  std::vector<DepthTable> tables;
  std::vector<DepthTable const*> group;
  tables.reserve(kGroup);
  // Trees without a resolving split leave every quartet in state 0, which is
  // filled in last for all trees at once.
  auto flush = [&] {
    if (!group.empty()) tally_single_runs(f, group, counts);
    group.clear();
    tables.clear();
  };
  for (int t = 0; t < n_trees; ++t) {
    Rcpp::checkUserInterrupt();
    const auto runs = compatible_runs(pool, pool.tree_members[t]);
    if (runs.size() == 1) {
      tables.push_back(depth_table(pool, runs[0], f.stride, member));
      group.push_back(&tables.back());
      if (static_cast<int>(group.size()) == kGroup) flush();
    } else if (runs.size() > 1) {
      state.resize(n_quartets);
      tally_crossing_tree(f, pool, runs, state, member, counts);
    }
  }
  flush();
  for (std::size_t q = 0; q < n_quartets; ++q) {
    std::int32_t* row = counts.data() + 4 * q;
    row[0] = n_trees - row[1] - row[2] - row[3];
  }
  return counts;
}

}  // namespace quartet
