// The tables the greedy transfer search works on, computed from the split
// pool on OpenMP threads: transfer distances between pooled splits, the
// transfer cost of each split against the input trees, and pairwise
// compatibility.
#ifndef PALVETRA_TRANSFER_TRANSFER_TABLES_H
#define PALVETRA_TRANSFER_TRANSFER_TABLES_H

#include "transfer/split_pool.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace transfer {

// Allocates without initialising cells, so that the worker threads that
// fill an N x N table are the first to touch its pages; the calling thread
// would otherwise spend as long zeroing it as the threads take to fill it.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(UninitialisedAllocator<U> const&) noexcept {}
  template <typename U>
  void construct(U* cell) noexcept {
    ::new (static_cast<void*>(cell)) U;
  }
  template <typename U, typename... Args>
  void construct(U* cell, Args&&... args) {
    ::new (static_cast<void*>(cell)) U(std::forward<Args>(args)...);
  }
};

template <typename T>
using SquareTable = std::vector<T, UninitialisedAllocator<T>>;

struct TransferTables {
  SplitPool pool;
  SquareTable<std::int32_t> td;      // N x N transfer distances, row-major
  std::vector<double> split_cost;    // per split, against the input trees
  SquareTable<std::uint8_t> compat;  // N x N, 1 = compatible, row-major
};

// n_threads is the thread count of each parallel table: 0 leaves it to the
// OpenMP runtime, a negative count stops with "<routine>: ...".
void check_thread_count(int n_threads, char const* routine);

// Stops with "<routine>: ..." giving N and the bytes needed when the two
// N x N tables cannot be held: when their size does not fit in the address
// space, or exceeds the machine's physical memory.
void check_table_memory(std::int32_t n_splits, char const* routine);

// Every cell is written, the diagonal with 0.
SquareTable<std::int32_t> transfer_dist_mat(SplitPool const& pool,
                                            int n_threads);

std::vector<double> compute_td(SquareTable<std::int32_t> const& td,
                               SplitPool const& pool, bool normalize,
                               int n_threads);

// Every cell is written, the diagonal with 1.
SquareTable<std::uint8_t> compat_mat(SplitPool const& pool, int n_threads);

}  // namespace transfer

#endif
