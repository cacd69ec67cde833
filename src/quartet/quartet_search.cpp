// Both searches read gains through a cache that keeps a split's gain until a
// move could have changed it. While the selection is pairwise compatible it
// is a tree, rooted at tip 0, whose clusters are the selected canonical
// sides, and a gain depends only on the branches at one or two of its nodes:
// - an addable split n refines the node v(n), the smallest selected cluster
//   strictly holding its side (the root if none); the quartets it would
//   newly resolve have their four tips in distinct branches of v(n);
// - a selected split n resolves alone the quartets with one pair in distinct
//   child branches of n and the other in distinct branches of its parent
//   node p(n), the smallest selected cluster strictly holding it.
// Adding m regroups the branches of v(m) only; removing m deletes node m and
// hands its branches to p(m). So a cached gain stays exact unless its node
// is one a move touches, or the split crosses the one added; the cache drops
// exactly those (best improvement instead subtracts from an addition gain at
// v(m) the quartets m takes away, when that is the cheaper walk). Splits
// with a side of fewer than two tips gain 0. A selection with crossing splits
// (only the greedy start can hold one) is not a tree, and then every gain is
// computed afresh.
#include "quartet/quartet_search.h"

#include "platform/bit_count.h"
#include "quartet/split_compatibility.h"

#include <cstddef>

namespace quartet {

namespace {

constexpr std::int32_t kRoot = -1;

struct GainCache {
  std::vector<std::uint8_t> valid;
  std::vector<double> gain;
  // Unselected split: v(n); selected split: p(n); kRoot for the root.
  std::vector<std::int32_t> node;
  std::vector<std::int32_t> selected;
  bool tree = false;  // the selection is pairwise compatible
};

std::int32_t tip_count(QuartetSplitPool const& pool, std::int32_t s) {
  return static_cast<std::int32_t>(pool.split_tips[s].size());
}

bool strictly_within(TipSet const& x, TipSet const& y) {
  return (x[0] & ~y[0]) == 0 && (x[1] & ~y[1]) == 0 && x != y;
}

// The smallest selected cluster other than n strictly holding n's side.
std::int32_t enclosing_node(QuartetInput const& in, GainCache const& cache,
                            std::int32_t n) {
  QuartetSplitPool const& pool = in.pool;
  std::int32_t best = kRoot, best_size = pool.n_tip;
  for (std::int32_t s : cache.selected) {
    if (s == n || !strictly_within(pool.sides[n], pool.sides[s])) continue;
    const std::int32_t size = tip_count(pool, s);
    if (size < best_size) {
      best = s;
      best_size = size;
    }
  }
  return best;
}

template <typename Cell>
GainCache start_cache(QuartetState<Cell> const& s) {
  GainCache cache;
  cache.valid.assign(s.n_splits, 0);
  cache.gain.assign(s.n_splits, 0);
  cache.node.assign(s.n_splits, kRoot);
  cache.tree = true;
  for (std::int32_t n = 0; n < s.n_splits; ++n) {
    if (!s.included[n]) continue;
    cache.selected.push_back(n);
    if (s.incompat_count[n] != 0) cache.tree = false;
  }
  return cache;
}

template <typename Cell>
bool addable(QuartetState<Cell> const& s, std::int32_t n) {
  return s.incompat_count[n] == 0 && s.n_included < s.n_tip - 3;
}

// Gain of the one move split n allows (remove it if selected, else add it
// if addable); false when it allows none.
template <typename Cell>
bool move_gain(QuartetState<Cell> const& s, QuartetInput const& in, GainCache& cache,
               std::int32_t n, double& gain, InterruptPoll& poll) {
  const bool chosen = s.included[n] != 0;
  if (!chosen && !addable(s, n)) {
    poll.add(1);
    return false;
  }
  // a split with fewer than two tips on a side induces no quartet
  if (in.pool.light_side[n] < 2) {
    gain = 0;
    poll.add(1);
    return true;
  }
  if (cache.valid[n]) {
    gain = cache.gain[n];
    poll.add(1);
    return true;
  }
  gain = chosen ? quartet_removal_gain(s, in, n) : quartet_addition_gain(s, in, n);
  poll.add(induced_quartets(in, n) + 1);
  if (cache.tree) {
    cache.valid[n] = 1;
    cache.gain[n] = gain;
    cache.node[n] = enclosing_node(in, cache, n);
  }
  return true;
}

std::int64_t pairs(std::int64_t k) { return k * (k - 1) / 2; }

std::int64_t set_size(TipSet const& set) {
  return platform::split_bit_count(set.data(), 2);
}

// When m is about to be added, the cached addition gain of a split n at the
// same node v(m) that m does not cross loses the unresolved quartets both
// induce: two tips in each of two disjoint sets (n's side and m's when the
// sides are disjoint; else the smaller side and the tips outside the larger).
// Updates the gain when that costs less than recomputing it; false if not.
template <typename Cell>
bool shed_overlap(QuartetState<Cell> const& s, QuartetInput const& in, GainCache& cache,
                  std::int32_t n, std::int32_t m, InterruptPoll& poll) {
  TipSet const& cn = in.pool.sides[n];
  TipSet const& cm = in.pool.sides[m];
  if (!compatible(cn, cm)) return false;
  const bool disjoint = ((cn[0] & cm[0]) | (cn[1] & cm[1])) == 0;
  const bool inside = !disjoint && strictly_within(cn, cm);
  const TipSet one = disjoint || inside ? cn : cm;
  const TipSet other = disjoint ? cm : other_side(inside ? cm : cn, in.pool.n_tip);
  const std::int64_t work = pairs(set_size(one)) * pairs(set_size(other));
  if (work >= induced_quartets(in, n)) return false;
  cache.gain[n] -= quartet_addition_overlap(s, in, one, other);
  if (inside) cache.node[n] = m;
  poll.add(work + 1);
  return true;
}

// Applies the move split m allows and drops the cached gains it may change.
// With `shed`, addition gains at the node an added split refines are updated
// instead, where that is cheaper: best improvement reads every gain again in
// its next scan, first improvement perhaps only a few.
template <typename Cell>
void apply_move(QuartetState<Cell>& s, QuartetInput const& in, GainCache& cache,
                std::int32_t m, bool shed, InterruptPoll& poll) {
  const bool adding = !s.included[m];
  // The node the move touches besides m itself: v(m) or p(m).
  const std::int32_t touched = enclosing_node(in, cache, m);
  if (cache.tree) {
    for (std::int32_t n = 0; n < s.n_splits; ++n) {
      if (!cache.valid[n] || n == m) continue;
      const std::int32_t node = cache.node[n];
      bool stale;
      if (s.included[n])
        stale = n == touched || node == touched || (!adding && node == m);
      else if (adding)
        stale = node == touched && !(shed && shed_overlap(s, in, cache, n, m, poll));
      else
        stale = node == touched || node == m;
      if (stale) cache.valid[n] = 0;
    }
    cache.valid[m] = 0;
  }
  if (adding) {
    quartet_add(s, in, m);
    cache.selected.push_back(m);
    // quartet_add leaves the splits crossing m in scratch
    if (cache.tree)
      for (std::int32_t k : s.scratch) cache.valid[k] = 0;
  } else {
    quartet_remove(s, in, m);
    for (std::size_t i = 0; i < cache.selected.size(); ++i)
      if (cache.selected[i] == m) {
        cache.selected.erase(cache.selected.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
  }
  poll.add(induced_quartets(in, m) + 2 * s.n_splits);
}

}  // namespace

template <typename Cell>
void first_improvement(QuartetState<Cell>& s, QuartetInput const& in,
                       std::vector<std::int32_t> const& order, InterruptPoll& poll) {
  GainCache cache = start_cache(s);
  for (;;) {
    Rcpp::checkUserInterrupt();
    bool moved = false;
    for (std::int32_t n : order) {
      double gain;
      if (move_gain(s, in, cache, n, gain, poll) && gain > 0) {
        apply_move(s, in, cache, n, false, poll);
        moved = true;
        break;
      }
    }
    if (!moved) return;
  }
}

template <typename Cell>
void best_improvement(QuartetState<Cell>& s, QuartetInput const& in,
                      std::vector<std::int32_t> const& order, InterruptPoll& poll) {
  GainCache cache = start_cache(s);
  for (;;) {
    Rcpp::checkUserInterrupt();
    std::int32_t best = -1;
    double best_gain = 0;
    for (std::int32_t n : order) {
      double gain;
      if (move_gain(s, in, cache, n, gain, poll) && (best < 0 || gain > best_gain)) {
        best = n;
        best_gain = gain;
      }
    }
    if (best < 0 || !(best_gain > 0)) return;
    apply_move(s, in, cache, best, true, poll);
  }
}

template void first_improvement(QuartetState<std::uint16_t>&, QuartetInput const&,
                                std::vector<std::int32_t> const&, InterruptPoll&);
template void first_improvement(QuartetState<std::uint32_t>&, QuartetInput const&,
                                std::vector<std::int32_t> const&, InterruptPoll&);
template void best_improvement(QuartetState<std::uint16_t>&, QuartetInput const&,
                               std::vector<std::int32_t> const&, InterruptPoll&);
template void best_improvement(QuartetState<std::uint32_t>&, QuartetInput const&,
                               std::vector<std::int32_t> const&, InterruptPoll&);

}  // namespace quartet
