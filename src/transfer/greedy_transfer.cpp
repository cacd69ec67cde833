#include "transfer/greedy_transfer.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace transfer {

namespace {

// Per pooled split i: its nearest and second-nearest selected splits, only
// those strictly closer than light_side[i] - 1 being recorded (-1 and a
// distance of light_side[i] - 1 otherwise).
struct GreedyState {
  std::vector<std::uint8_t> included;
  std::vector<std::int32_t> best, second;
  std::vector<std::int32_t> best_dist, second_dist;
  std::vector<std::int32_t> incompat_count;  // selected splits crossing i
  std::vector<double> match_weight;  // count of i, over light_side - 1 if normalised
  std::int32_t n_included = 0;
  std::int32_t n_tip = 0;
};

struct Nearest {
  std::int32_t index;
  std::int32_t dist;
};

// Row n of a symmetric N x N table: entry i is the cell (i, n).
template <typename Cell>
Cell const* row_of(SquareTable<Cell> const& table, std::int32_t n,
                   std::int32_t n_splits) {
  return table.data() + static_cast<std::size_t>(n) * n_splits;
}

std::vector<std::int32_t> visit_order(SplitPool const& pool) {
  std::vector<std::int32_t> order(pool.n_splits);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int32_t a, std::int32_t b) {
                     return pool.counts[a] > pool.counts[b];
                   });
  return order;
}

std::vector<std::uint8_t> majority_start(SplitPool const& pool, int n_trees) {
  std::vector<std::uint8_t> included(pool.n_splits, 0);
  for (std::int32_t s = 0; s < pool.n_splits; ++s)
    included[s] = pool.counts[s] > 0.5 * n_trees;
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
  std::int32_t const* row = row_of(tables.td, i, tables.pool.n_splits);
  Nearest nearest{-1, cap};
  std::int32_t bound = std::max(cap, 0);
  for (std::int32_t j : selection) {
    if (j == excluded || row[j] >= bound) continue;
    bound = row[j];
    nearest = {j, bound};
  }
  return nearest;
}

GreedyState start_state(TransferTables const& tables,
                        std::vector<std::uint8_t> included, bool normalize) {
  SplitPool const& pool = tables.pool;
  const std::int32_t n = pool.n_splits;
  GreedyState state;
  state.n_tip = pool.n_tip;
  state.best.assign(n, -1);
  state.second.assign(n, -1);
  state.best_dist.resize(n);
  state.second_dist.resize(n);
  state.incompat_count.assign(n, 0);
  state.match_weight.assign(n, 0.0);
  const std::vector<std::int32_t> selection = selected_indices(included);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t p = pool.light_side[i];
    state.best_dist[i] = state.second_dist[i] = p - 1;
    if (p < 2) continue;
    state.match_weight[i] =
        normalize ? static_cast<double>(pool.counts[i]) / (p - 1) : pool.counts[i];
    std::int32_t const* row = row_of(tables.td, i, n);
    for (std::int32_t j : selection) {
      if (row[j] < state.best_dist[i]) {
        state.second[i] = state.best[i];
        state.second_dist[i] = state.best_dist[i];
        state.best[i] = j;
        state.best_dist[i] = row[j];
      } else if (row[j] < state.second_dist[i]) {
        state.second[i] = j;
        state.second_dist[i] = row[j];
      }
    }
  }
  for (std::int32_t j : selection) {
    std::uint8_t const* crossing = row_of(tables.compat, j, n);
    for (std::int32_t k = 0; k < n; ++k) state.incompat_count[k] += !crossing[k];
  }
  state.n_included = static_cast<std::int32_t>(selection.size());
  state.included = std::move(included);
  return state;
}

void add_split(GreedyState& state, TransferTables const& tables,
               std::int32_t n) {
  const std::int32_t n_splits = tables.pool.n_splits;
  state.included[n] = 1;
  ++state.n_included;
  std::uint8_t const* crossing = row_of(tables.compat, n, n_splits);
  for (std::int32_t k = 0; k < n_splits; ++k) state.incompat_count[k] += !crossing[k];
  std::int32_t const* row = row_of(tables.td, n, n_splits);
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

// Takes n out of the selection; splits whose nearest or second-nearest it
// was look for a replacement among the remaining selection.
void remove_split(GreedyState& state, TransferTables const& tables,
                  std::int32_t n) {
  const std::int32_t n_splits = tables.pool.n_splits;
  state.included[n] = 0;
  --state.n_included;
  std::uint8_t const* crossing = row_of(tables.compat, n, n_splits);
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
double removal_gain(GreedyState const& state, TransferTables const& tables,
                    std::int32_t n) {
  const std::int32_t n_splits = tables.pool.n_splits;
  std::int32_t const* row = row_of(tables.td, n, n_splits);
  double lost = 0.0;
  for (std::int32_t i = 0; i < n_splits; ++i)
    if (state.best[i] == n)
      lost += state.match_weight[i] * (state.second_dist[i] - row[i]);
  return tables.split_cost[n] - lost;
}

double addition_gain(GreedyState const& state, TransferTables const& tables,
                     std::int32_t n) {
  const std::int32_t n_splits = tables.pool.n_splits;
  std::int32_t const* row = row_of(tables.td, n, n_splits);
  double won = 0.0;
  for (std::int32_t i = 0; i < n_splits; ++i)
    won += state.match_weight[i] * std::max(0, state.best_dist[i] - row[i]);
  return won - tables.split_cost[n];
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

void first_improvement_search(GreedyState& state, TransferTables const& tables,
                       std::vector<std::int32_t> const& order) {
  bool moved = true;
  while (moved) {
    moved = false;
    for (std::int32_t n : order) {
      double gain;
      if (move_gain(state, tables, n, gain) && gain > 0) {
        apply_move(state, tables, n);
        moved = true;
        break;
      }
    }
  }
}

void best_improvement_search(GreedyState& state, TransferTables const& tables,
                      std::vector<std::int32_t> const& order) {
  for (;;) {
    std::int32_t chosen = -1;
    double chosen_gain = 0.0;
    for (std::int32_t n : order) {
      double gain;
      if (move_gain(state, tables, n, gain) && gain > chosen_gain) {
        chosen = n;
        chosen_gain = gain;
      }
    }
    if (chosen < 0) return;
    apply_move(state, tables, chosen);
  }
}

}  // namespace

std::vector<std::uint8_t> greedy(TransferTables const& tables, int n_trees,
                                 bool normalize, bool best_improvement,
                                 bool init_majority) {
  const std::vector<std::int32_t> order = visit_order(tables.pool);
  std::vector<std::uint8_t> start =
      init_majority ? majority_start(tables.pool, n_trees)
                    : std::vector<std::uint8_t>(tables.pool.n_splits, 0);
  GreedyState state = start_state(tables, std::move(start), normalize);
  if (best_improvement)
    best_improvement_search(state, tables, order);
  else
    first_improvement_search(state, tables, order);
  return std::move(state.included);
}

}  // namespace transfer
