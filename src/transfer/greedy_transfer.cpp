#include "transfer/greedy_transfer.h"

#include "platform/threads.h"
#include "transfer/parallel_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <numeric>

namespace transfer {

namespace {

// Per pooled split i: its nearest and second-nearest selected splits, only
// those strictly closer than light_side[i] - 1 being recorded (-1 and a
// distance of light_side[i] - 1 otherwise). Whenever best[i] is a split,
// best_dist[i] = td(i, best[i]).
struct GreedyState {
  std::vector<std::uint8_t> included;
  std::vector<std::int32_t> best, second;
  std::vector<std::int32_t> best_dist, second_dist;
  std::vector<std::int32_t> incompat_count;  // selected splits crossing i
  std::vector<double> match_weight;  // count of i, over light_side - 1 if normalised
  std::int32_t n_included = 0;
  std::int32_t n_tip = 0;
  // rows of recomputed cells when the tables are not held
  std::vector<std::int32_t> distance_row;
  std::vector<std::uint8_t> compat_row;
};

struct Nearest {
  std::int32_t index;
  std::int32_t dist;
};

std::vector<std::int32_t> visit_order(SplitPool const& pool) {
  std::vector<std::int32_t> order(pool.n_splits);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int32_t a, std::int32_t b) {
                     return pool.counts[a] > pool.counts[b];
                   });
  return order;
}

// Splits in more than half of the trees. A tree is counted once per split
// it contains, however many of its rows give the split (a rooted tree's
// two root sides are one split): the splits so chosen each share a tree
// with one another, so they are compatible.
std::vector<std::uint8_t> majority_start(SplitPool const& pool) {
  const double n_trees = static_cast<double>(pool.tree_members.size());
  std::vector<std::int32_t> trees_with(pool.n_splits, 0);
  for (auto const& members : pool.tree_members)
    for (std::int32_t s : members) ++trees_with[s];
  std::vector<std::uint8_t> included(pool.n_splits, 0);
  for (std::int32_t s = 0; s < pool.n_splits; ++s)
    included[s] = trees_with[s] > 0.5 * n_trees;
  return included;
}

std::vector<std::int32_t> selected_indices(
    std::vector<std::uint8_t> const& included) {
  std::vector<std::int32_t> selection;
  for (std::size_t j = 0; j < included.size(); ++j)
    if (included[j]) selection.push_back(static_cast<std::int32_t>(j));
  return selection;
}

// The nearest selected split to i other than `excluded`, scanning the
// selection in increasing index order so that ties go to the lower index.
Nearest nearest_included(TransferTables const& tables,
                         std::vector<std::int32_t> const& selection,
                         std::int32_t i, std::int32_t excluded) {
  const std::int32_t cap = tables.pool.light_side[i] - 1;
  Nearest nearest{-1, cap};
  std::int32_t bound = std::max(cap, 0);
  for (std::int32_t j : selection) {
    if (j == excluded) continue;
    const std::int32_t d = transfer_distance(tables, i, j);
    if (d >= bound) continue;
    bound = d;
    nearest = {j, bound};
  }
  return nearest;
}

GreedyState empty_state(TransferTables const& tables, bool normalize) {
  SplitPool const& pool = tables.pool;
  const std::int32_t n = pool.n_splits;
  GreedyState state;
  state.n_tip = pool.n_tip;
  state.included.assign(n, 0);
  state.best.assign(n, -1);
  state.second.assign(n, -1);
  state.best_dist.resize(n);
  state.second_dist.resize(n);
  state.incompat_count.assign(n, 0);
  state.match_weight.assign(n, 0.0);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t p = pool.light_side[i];
    state.best_dist[i] = state.second_dist[i] = p - 1;
    if (p >= 2)
      state.match_weight[i] = normalize
                                  ? static_cast<double>(pool.counts[i]) / (p - 1)
                                  : pool.counts[i];
  }
  return state;
}

void add_split(GreedyState& state, TransferTables const& tables,
               std::int32_t n) {
  const std::int32_t n_splits = tables.pool.n_splits;
  state.included[n] = 1;
  ++state.n_included;
  std::uint8_t const* crossing =
      compatibilities_with(tables, n, state.compat_row);
  for (std::int32_t k = 0; k < n_splits; ++k) state.incompat_count[k] += !crossing[k];
  std::int32_t const* row = distances_from(tables, n, state.distance_row);
  for (std::int32_t i = 0; i < n_splits; ++i) {
    const std::int32_t d = row[i];
    if (d < state.best_dist[i]) {
      state.second[i] = state.best[i];
      state.second_dist[i] = state.best_dist[i];
      state.best[i] = n;
      state.best_dist[i] = d;
    } else if (d < state.second_dist[i]) {
      state.second[i] = n;
      state.second_dist[i] = d;
    }
  }
}

// The flagged splits added one at a time in increasing index order, which
// leaves best and second as a scan of the selection in that order would.
// Splits of a majority of trees never cross; only a list whose matrices are
// not trees can flag a split crossing one added before, and it is left out
// so that the selection stays compatible.
GreedyState start_state(TransferTables const& tables,
                        std::vector<std::uint8_t> const& included,
                        bool normalize) {
  GreedyState state = empty_state(tables, normalize);
  InterruptPoll poll;
  for (std::int32_t j : selected_indices(included)) {
    if (state.incompat_count[j] != 0) continue;
    add_split(state, tables, j);
    poll.add(tables.pool.n_splits);
  }
  return state;
}

// Takes n out of the selection; splits whose nearest or second-nearest it
// was look for a replacement among the remaining selection.
void remove_split(GreedyState& state, TransferTables const& tables,
                  std::int32_t n) {
  const std::int32_t n_splits = tables.pool.n_splits;
  state.included[n] = 0;
  --state.n_included;
  std::uint8_t const* crossing =
      compatibilities_with(tables, n, state.compat_row);
  for (std::int32_t k = 0; k < n_splits; ++k) state.incompat_count[k] -= !crossing[k];
  const std::vector<std::int32_t> selection = selected_indices(state.included);
  auto set_second = [&](std::int32_t i) {
    Nearest s = nearest_included(tables, selection, i, state.best[i]);
    state.second[i] = s.index;
    state.second_dist[i] = s.dist;
  };
  for (std::int32_t i = 0; i < n_splits; ++i) {
    if (state.best[i] == n) {
      state.best[i] = state.second[i];
      state.best_dist[i] = state.second_dist[i];
      if (state.best[i] == -1) {
        Nearest b = nearest_included(tables, selection, i, -1);
        state.best[i] = b.index;
        state.best_dist[i] = b.dist;
      }
      set_second(i);
    } else if (state.second[i] == n) {
      set_second(i);
    }
  }
}

// Removal and addition gains share the sum over affected splits, so taking
// a split out right after putting it in gains exactly the negated amount.
// best_dist[i] is td(i, n) wherever best[i] = n.
double removal_gain(GreedyState const& state, TransferTables const& tables,
                    std::int32_t n) {
  const std::int32_t n_splits = tables.pool.n_splits;
  double lost = 0.0;
  for (std::int32_t i = 0; i < n_splits; ++i)
    if (state.best[i] == n)
      lost += state.match_weight[i] * (state.second_dist[i] - state.best_dist[i]);
  return tables.split_cost[n] - lost;
}

double addition_gain(GreedyState const& state, TransferTables const& tables,
                     std::int32_t n) {
  return addition_saving(tables, n, state.best_dist.data(),
                         state.match_weight.data()) -
         tables.split_cost[n];
}

// Selected splits may leave; others may join when compatible with the whole
// selection and the selection is below its size limit.
bool move_gain(GreedyState const& state, TransferTables const& tables,
               std::int32_t n, double& gain) {
  if (state.included[n]) {
    gain = removal_gain(state, tables, n);
    return true;
  }
  if (state.incompat_count[n] != 0 || state.n_included >= state.n_tip - 3)
    return false;
  gain = addition_gain(state, tables, n);
  return true;
}

void apply_move(GreedyState& state, TransferTables const& tables,
                std::int32_t n) {
  if (state.included[n])
    remove_split(state, tables, n);
  else
    add_split(state, tables, n);
}

// Positions of the visit order evaluated by one parallel loop: about
// kCellsPerBlock cells, a gain reading one cell per pooled split.
std::size_t positions_per_block(std::int32_t n_splits) {
  return std::max<std::size_t>(
      1, kCellsPerBlock / std::max<std::uint64_t>(n_splits, 1));
}

// A scan shorter than this many cells runs on the calling thread: waking
// the threads would cost more than it saves, and far more on a busy machine.
constexpr std::uint64_t kMinCellsForThreads = std::uint64_t{1} << 20;

int scan_threads(int threads, std::int32_t n_splits) {
  const std::uint64_t n = n_splits;
  return n * n < kMinCellsForThreads ? 1 : threads;
}

// Every gain is computed by one thread exactly as the serial scan computes
// it; only the choice among them is made afterwards, in visit order, so the
// move taken is the serial scan's whatever the thread count.

// The first position of the visit order whose move gains, or -1.
std::int64_t first_gaining(GreedyState const& state,
                           TransferTables const& tables,
                           std::vector<std::int32_t> const& order, int threads,
                           InterruptPoll& poll) {
  const std::size_t m = order.size();
  const std::size_t block = positions_per_block(tables.pool.n_splits);
  const std::uint64_t n_splits = tables.pool.n_splits;
  for (std::size_t begin = 0; begin < m; begin += block) {
    const std::size_t end = std::min(m, begin + block);
    std::int64_t found = -1;
    if (threads <= 1) {
      for (std::size_t p = begin; p < end && found < 0; ++p) {
        double gain;
        if (move_gain(state, tables, order[p], gain) && gain > 0)
          found = static_cast<std::int64_t>(p);
      }
    } else {
      // positions past one already found are not looked at
      std::atomic<std::int64_t> first{std::numeric_limits<std::int64_t>::max()};
      const std::int64_t b = begin, e = end;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
      for (std::int64_t p = b; p < e; ++p) {
        if (p > first.load(std::memory_order_relaxed)) continue;
        double gain;
        if (move_gain(state, tables, order[p], gain) && gain > 0) {
          std::int64_t seen = first.load(std::memory_order_relaxed);
          while (p < seen && !first.compare_exchange_weak(seen, p)) {
          }
        }
      }
      if (first.load() != std::numeric_limits<std::int64_t>::max())
        found = first.load();
    }
    poll.add((end - begin) * n_splits);
    if (found >= 0) return found;
  }
  return -1;
}

// The position of the largest gain, the earliest of equals, or -1 when no
// move gains.
std::int64_t best_gaining(GreedyState const& state,
                          TransferTables const& tables,
                          std::vector<std::int32_t> const& order, int threads,
                          InterruptPoll& poll, std::vector<double>& gains,
                          std::vector<std::uint8_t>& candidate) {
  const std::size_t m = order.size();
  const std::size_t block = positions_per_block(tables.pool.n_splits);
  const std::uint64_t n_splits = tables.pool.n_splits;
  gains.resize(m);
  candidate.resize(m);
  for (std::size_t begin = 0; begin < m; begin += block) {
    const std::int64_t b = begin, e = std::min(m, begin + block);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) if (threads > 1)
    for (std::int64_t p = b; p < e; ++p)
      candidate[p] = move_gain(state, tables, order[p], gains[p]);
    poll.add((e - b) * n_splits);
  }
  std::int64_t chosen = -1;
  double chosen_gain = 0.0;
  for (std::size_t p = 0; p < m; ++p) {
    if (candidate[p] && gains[p] > chosen_gain) {
      chosen = static_cast<std::int64_t>(p);
      chosen_gain = gains[p];
    }
  }
  return chosen;
}

void first_improvement_search(GreedyState& state, TransferTables const& tables,
                              std::vector<std::int32_t> const& order,
                              int threads) {
  InterruptPoll poll;
  for (;;) {
    const std::int64_t p = first_gaining(state, tables, order, threads, poll);
    if (p < 0) return;
    apply_move(state, tables, order[p]);
    poll.add(tables.pool.n_splits);
  }
}

void best_improvement_search(GreedyState& state, TransferTables const& tables,
                             std::vector<std::int32_t> const& order,
                             int threads) {
  InterruptPoll poll;
  std::vector<double> gains;
  std::vector<std::uint8_t> candidate;
  for (;;) {
    const std::int64_t p =
        best_gaining(state, tables, order, threads, poll, gains, candidate);
    if (p < 0) return;
    apply_move(state, tables, order[p]);
    poll.add(tables.pool.n_splits);
  }
}

}  // namespace

std::vector<std::uint8_t> greedy(TransferTables const& tables, bool normalize,
                                 bool best_improvement, bool init_majority,
                                 int n_threads) {
  const std::vector<std::int32_t> order = visit_order(tables.pool);
  GreedyState state =
      init_majority ? start_state(tables, majority_start(tables.pool), normalize)
                    : empty_state(tables, normalize);
  const int threads =
      scan_threads(platform::threadCount(n_threads), tables.pool.n_splits);
  if (best_improvement)
    best_improvement_search(state, tables, order, threads);
  else
    first_improvement_search(state, tables, order, threads);
  return std::move(state.included);
}

}  // namespace transfer
