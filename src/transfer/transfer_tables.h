// The cells the greedy transfer search works on: transfer distances between
// pooled splits, the transfer cost of each split against the input trees,
// and pairwise compatibility. Distances and compatibility are held in two
// N x N tables when they fit the memory budget, and recomputed from the
// split words whenever they are read otherwise; both give the same cells.
#ifndef PALVETRA_TRANSFER_TRANSFER_TABLES_H
#define PALVETRA_TRANSFER_TRANSFER_TABLES_H

#include "transfer/split_pool.h"

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace transfer {

// N x N tables, filled by the worker threads that first touch their pages.
template <typename T>
using SquareTable = std::vector<T, platform::UninitialisedAllocator<T>>;

struct TransferTables {
  SplitPool pool;
  // false: td and compat stay empty and every cell is recomputed from the
  // split words when it is read
  bool tabled = true;
  SquareTable<std::int32_t> td;      // N x N transfer distances, row-major
  std::vector<double> split_cost;    // per split, against the input trees
  SquareTable<std::uint8_t> compat;  // N x N, 1 = compatible, row-major
};

// n_threads is the thread count of each parallel loop: 0 leaves it to the
// OpenMP runtime, a negative count stops with "<routine>: ...".
void check_thread_count(int n_threads, char const* routine);

// Whether the two N x N tables (5 bytes a cell) fit the table budget: a
// quarter of the memory available at the call (see transfer_tables.cpp),
// unless a test has set the budget with set_table_budget.
bool tables_fit(std::int32_t n_splits);

// Sets the table budget in bytes for the calls that follow; a negative or
// NaN budget goes back to the one read from the system. Returns the budget
// set before (NaN when none was). Only the tests set one.
double set_table_budget(double bytes);

// Every cell is written, the diagonal with 0.
SquareTable<std::int32_t> transfer_dist_mat(SplitPool const& pool,
                                            int n_threads);

// From the distance table when `tables.tabled`, from the split words
// otherwise; the same sums either way.
std::vector<double> compute_td(TransferTables const& tables, bool normalize,
                               int n_threads);

// Every cell is written, the diagonal with 1.
SquareTable<std::uint8_t> compat_mat(SplitPool const& pool, int n_threads);

// Reading cells whichever way they are held. Row n of the distance table
// (td(n, i) for every i) and of the compatibility table, as a pointer into
// the table or into `buffer`, which is filled when cells are recomputed.
std::int32_t const* distances_from(TransferTables const& tables,
                                   std::int32_t n,
                                   std::vector<std::int32_t>& buffer);
std::uint8_t const* compatibilities_with(TransferTables const& tables,
                                         std::int32_t n,
                                         std::vector<std::uint8_t>& buffer);

// td(i, j).
std::int32_t transfer_distance(TransferTables const& tables, std::int32_t i,
                               std::int32_t j);

// Sum over i, in increasing i, of weight[i] * max(0, best_dist[i] - td(i, n)):
// what adding split n saves on the matching side of the objective.
double addition_saving(TransferTables const& tables, std::int32_t n,
                       std::int32_t const* best_dist, double const* weight);

}  // namespace transfer

#endif
