#include "transfer/transfer_tables.h"

#include "transfer/bit_count.h"

#include <algorithm>
#include <cstddef>

#ifdef _OPENMP
#include <omp.h>
#endif
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace transfer {

namespace {

// Row i of a triangular loop has N - i - 1 pairs; handing out one row at a
// time balances them.
constexpr int distance_rows_per_chunk = 1;
constexpr int kMaxThreads = 1024;
constexpr int compat_rows_per_chunk = 1;

int region_threads(int n_threads) {
#ifdef _OPENMP
  return n_threads > 0 ? n_threads : omp_get_max_threads();
#else
  (void)n_threads;
  return 1;
#endif
}

// Bytes of physical memory, or 0 where the system does not say.
std::uint64_t physical_memory() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0)
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
#endif
  return 0;
}

// Row i of the distance table: the owner of row i writes (i, i), and (i, j)
// and (j, i) for every j > i.
template <bool Hardware>
PALVETRA_ALWAYS_INLINE void distance_row(SplitPool const& pool, std::int32_t i,
                                         std::int32_t* td) {
  const std::size_t n = pool.n_splits;
  const int n_words = pool.n_words, n_tip = pool.n_tip;
  std::uint64_t const* a = pool.split(i);
  td[i * n + i] = 0;
  for (std::size_t j = i + 1; j < n; ++j) {
    std::uint64_t const* b = pool.split(static_cast<std::int32_t>(j));
    int h = 0;
    for (int w = 0; w < n_words; ++w) h += bit_count<Hardware>(a[w] ^ b[w]);
    const std::int32_t d = std::min(h, n_tip - h);
    td[i * n + j] = d;
    td[j * n + i] = d;
  }
}

PALVETRA_POPCNT_TARGET void distance_row_hw(SplitPool const& pool,
                                            std::int32_t i, std::int32_t* td) {
  distance_row<true>(pool, i, td);
}

void distance_row_sw(SplitPool const& pool, std::int32_t i, std::int32_t* td) {
  distance_row<false>(pool, i, td);
}

// Four-gamete test: the splits cross when all four of A&B, A&~B, ~A&B and
// ~A&~B hold a tip.
bool splits_compatible(std::uint64_t const* a, std::uint64_t const* b,
                       int n_words, std::uint64_t last_mask) {
  std::uint64_t both = 0, only_a = 0, only_b = 0, neither = 0;
  for (int w = 0; w < n_words; ++w) {
    const std::uint64_t valid = w == n_words - 1 ? last_mask : ~0ULL;
    both |= a[w] & b[w] & valid;
    only_a |= a[w] & ~b[w] & valid;
    only_b |= ~a[w] & b[w] & valid;
    neither |= ~a[w] & ~b[w] & valid;
    if (both && only_a && only_b && neither) return false;
  }
  return true;
}

}  // namespace

void check_thread_count(int n_threads, char const* routine) {
  if (n_threads < 0)
    Rcpp::stop("%s: n_threads must be 0 (the OpenMP default) or positive, "
               "not %d",
               routine, n_threads);
  // The OpenMP runtime aborts the process when it cannot start the threads
  // asked for; far more threads than any machine has cores is a mistake.
  if (n_threads > kMaxThreads)
    Rcpp::stop("%s: n_threads must be at most %d, not %d", routine,
               kMaxThreads, n_threads);
}

void check_table_memory(std::int32_t n_splits, char const* routine) {
  const std::uint64_t n = n_splits;
  const std::uint64_t cells = n * n;
  const std::uint64_t cell_bytes = sizeof(std::int32_t) + sizeof(std::uint8_t);
  // The distance table is the larger one; when it fits a vector, so does
  // the sum of both in 64 bits.
  if (cells > std::vector<std::int32_t>().max_size())
    Rcpp::stop("%s: the N x N tables for N = %d pooled splits need %.0f "
               "bytes, more than this platform can address",
               routine, n_splits, static_cast<double>(cells) * cell_bytes);
  const std::uint64_t bytes = cells * cell_bytes;
  const std::uint64_t physical = physical_memory();
  if (physical > 0 && bytes > physical)
    Rcpp::stop("%s: the N x N tables for N = %d pooled splits need %d bytes, "
               "more than the %d bytes of physical memory",
               routine, n_splits, bytes, physical);
}

SquareTable<std::int32_t> transfer_dist_mat(SplitPool const& pool,
                                            int n_threads) {
  const std::int32_t n = pool.n_splits;
  SquareTable<std::int32_t> td(static_cast<std::size_t>(n) * n);
  std::int32_t* cells = td.data();
  auto fill_row = has_popcnt ? distance_row_hw : distance_row_sw;
  [[maybe_unused]] const int threads = region_threads(n_threads);
#pragma omp parallel for schedule(dynamic, distance_rows_per_chunk) num_threads(threads)
  for (std::int32_t i = 0; i < n; ++i) fill_row(pool, i, cells);
  return td;
}

std::vector<double> compute_td(SquareTable<std::int32_t> const& td,
                               SplitPool const& pool, bool normalize,
                               int n_threads) {
  const std::int32_t n = pool.n_splits;
  std::vector<double> split_cost(n, 0.0);
  double* cost = split_cost.data();
  std::int32_t const* cells = td.data();
  [[maybe_unused]] const int threads = region_threads(n_threads);
#pragma omp parallel for schedule(static) num_threads(threads)
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t p = pool.light_side[i];
    if (p < 2) continue;
    std::int32_t const* row = cells + static_cast<std::size_t>(i) * n;
    double sum = 0.0;
    for (auto const& members : pool.tree_members) {
      std::int32_t phi = p - 1;
      for (std::int32_t j : members) phi = std::min(phi, row[j]);
      sum += normalize ? std::min(static_cast<double>(phi) / (p - 1), 1.0)
                       : static_cast<double>(std::min(phi, p - 1));
    }
    cost[i] = sum;
  }
  return split_cost;
}

SquareTable<std::uint8_t> compat_mat(SplitPool const& pool, int n_threads) {
  const std::int32_t n = pool.n_splits;
  SquareTable<std::uint8_t> compat(static_cast<std::size_t>(n) * n);
  std::uint8_t* cells = compat.data();
  [[maybe_unused]] const int threads = region_threads(n_threads);
#pragma omp parallel for schedule(dynamic, compat_rows_per_chunk) num_threads(threads)
  for (std::int32_t i = 0; i < n; ++i) {
    cells[static_cast<std::size_t>(i) * n + i] = 1;
    for (std::size_t j = i + 1; j < static_cast<std::size_t>(n); ++j) {
      const std::uint8_t c = splits_compatible(
          pool.split(i), pool.split(static_cast<std::int32_t>(j)),
          pool.n_words, pool.last_mask);
      cells[static_cast<std::size_t>(i) * n + j] = c;
      cells[j * n + i] = c;
    }
  }
  return compat;
}

}  // namespace transfer
