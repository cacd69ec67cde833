#include "transfer/transfer_tables.h"

#include "platform/bit_count.h"
#include "platform/platform.h"
#include "platform/threads.h"
#include "transfer/parallel_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>


namespace transfer {

namespace {

// Threads that own neighbouring rows of a mirrored table write neighbouring
// cells of every column; a chunk of one cache line of cells keeps each line
// of a column with one thread.
constexpr std::size_t kCacheLineBytes = 64;
constexpr int distance_rows_per_chunk =
    static_cast<int>(kCacheLineBytes / sizeof(std::int32_t));
constexpr int compat_rows_per_chunk =
    static_cast<int>(kCacheLineBytes / sizeof(std::uint8_t));

// Bytes of the two tables per cell: an int32 distance and a compatibility
// byte.
constexpr double kTableCellBytes = sizeof(std::int32_t) + sizeof(std::uint8_t);

// The tables take a quarter of the memory available when the call starts:
// they are filled in one go, R still holds the input and builds the result,
// and the machine is shared with other processes whose needs may grow while
// the call runs. Recomputing cells costs about as much as reading them from
// a table that does not fit in cache, so little is lost by keeping well
// below the limit.
constexpr double kTableShareOfAvailableMemory = 0.25;

// NaN: no budget set by a test.
double table_budget_override = std::numeric_limits<double>::quiet_NaN();

double table_budget() {
  if (!std::isnan(table_budget_override)) return table_budget_override;
  // unknown memory leaves the budget infinite: the tables are held
  return kTableShareOfAvailableMemory * platform::availableMemory();
}

template <bool Hardware>
PALVETRA_ALWAYS_INLINE std::int32_t word_distance(std::uint64_t const* a,
                                                  std::uint64_t const* b,
                                                  int n_words, int n_tip) {
  int h = 0;
  for (int w = 0; w < n_words; ++w) h += platform::bit_count<Hardware>(a[w] ^ b[w]);
  return std::min(h, n_tip - h);
}

// td(n, j) for split n fixed, computed from the words of j.
template <bool Hardware>
struct DistanceFrom {
  SplitPool const& pool;
  std::uint64_t const* a;

  PALVETRA_ALWAYS_INLINE std::int32_t operator()(std::int32_t j) const {
    return word_distance<Hardware>(a, pool.split(j), pool.n_words, pool.n_tip);
  }
};

struct TableRow {
  std::int32_t const* row;

  PALVETRA_ALWAYS_INLINE std::int32_t operator()(std::int32_t j) const {
    return row[j];
  }
};

// Rows [first, last) of a table (at most one chunk): their owner writes
// (i, i), and (i, j) and (j, i) for every j > i. Taking j in the outer loop
// writes the chunk's cells of column j, one cache line, in one go, while
// each of the chunk's rows advances by one cell.
template <typename Cell, typename PairCell>
PALVETRA_ALWAYS_INLINE void fill_rows(std::int32_t first, std::int32_t last,
                                      std::size_t n, Cell diagonal,
                                      PairCell pair_cell, Cell* cells) {
  for (std::size_t i = first; i < static_cast<std::size_t>(last); ++i)
    cells[i * n + i] = diagonal;
  for (std::size_t j = first + 1; j < n; ++j) {
    const std::size_t stop = std::min<std::size_t>(last, j);
    for (std::size_t i = first; i < stop; ++i) {
      const Cell c = pair_cell(i, j);
      cells[i * n + j] = c;
      cells[j * n + i] = c;
    }
  }
}

template <bool Hardware>
struct PairDistance {
  SplitPool const& pool;

  PALVETRA_ALWAYS_INLINE std::int32_t operator()(std::size_t i,
                                                 std::size_t j) const {
    return word_distance<Hardware>(pool.split(static_cast<std::int32_t>(i)),
                                   pool.split(static_cast<std::int32_t>(j)),
                                   pool.n_words, pool.n_tip);
  }
};

template <bool Hardware>
PALVETRA_ALWAYS_INLINE void distance_rows(SplitPool const& pool,
                                          std::int32_t first, std::int32_t last,
                                          std::int32_t* td) {
  fill_rows<std::int32_t>(first, last, pool.n_splits, 0,
                          PairDistance<Hardware>{pool}, td);
}

PALVETRA_POPCNT_TARGET void distance_rows_hw(SplitPool const& pool,
                                             std::int32_t first,
                                             std::int32_t last,
                                             std::int32_t* td) {
  distance_rows<true>(pool, first, last, td);
}

void distance_rows_sw(SplitPool const& pool, std::int32_t first,
                      std::int32_t last, std::int32_t* td) {
  distance_rows<false>(pool, first, last, td);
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

// The transfer cost of split i (light side p >= 2): over the trees, its
// transfer index, the distance to the tree's nearest split capped at p - 1.
template <typename Distance>
PALVETRA_ALWAYS_INLINE double transfer_cost(Distance distance, std::int32_t p,
                                            SplitPool const& pool,
                                            bool normalize) {
  double sum = 0.0;
  for (auto const& members : pool.tree_members) {
    std::int32_t phi = p - 1;
    for (std::int32_t j : members) {
      phi = std::min(phi, distance(j));
      if (phi == 0) break;  // no nearer split exists
    }
    sum += normalize ? std::min(static_cast<double>(phi) / (p - 1), 1.0)
                     : static_cast<double>(std::min(phi, p - 1));
  }
  return sum;
}

template <typename Distance>
PALVETRA_ALWAYS_INLINE double saving_sum(Distance distance,
                                         std::int32_t n_splits,
                                         std::int32_t const* best_dist,
                                         double const* weight) {
  double saved = 0.0;
  for (std::int32_t i = 0; i < n_splits; ++i)
    saved += weight[i] * std::max(0, best_dist[i] - distance(i));
  return saved;
}

PALVETRA_POPCNT_TARGET double computed_saving_hw(SplitPool const& pool,
                                                 std::int32_t n,
                                                 std::int32_t const* best_dist,
                                                 double const* weight) {
  return saving_sum(DistanceFrom<true>{pool, pool.split(n)}, pool.n_splits,
                    best_dist, weight);
}

double computed_saving_sw(SplitPool const& pool, std::int32_t n,
                          std::int32_t const* best_dist, double const* weight) {
  return saving_sum(DistanceFrom<false>{pool, pool.split(n)}, pool.n_splits,
                    best_dist, weight);
}

template <bool Hardware>
PALVETRA_ALWAYS_INLINE void computed_distances(SplitPool const& pool,
                                               std::int32_t n,
                                               std::int32_t* out) {
  const DistanceFrom<Hardware> distance{pool, pool.split(n)};
  for (std::int32_t i = 0; i < pool.n_splits; ++i) out[i] = distance(i);
}

PALVETRA_POPCNT_TARGET void computed_distances_hw(SplitPool const& pool,
                                                  std::int32_t n,
                                                  std::int32_t* out) {
  computed_distances<true>(pool, n, out);
}

void computed_distances_sw(SplitPool const& pool, std::int32_t n,
                           std::int32_t* out) {
  computed_distances<false>(pool, n, out);
}

PALVETRA_POPCNT_TARGET std::int32_t pair_distance_hw(SplitPool const& pool,
                                                     std::int32_t i,
                                                     std::int32_t j) {
  return word_distance<true>(pool.split(i), pool.split(j), pool.n_words,
                             pool.n_tip);
}

std::int32_t pair_distance_sw(SplitPool const& pool, std::int32_t i,
                              std::int32_t j) {
  return word_distance<false>(pool.split(i), pool.split(j), pool.n_words,
                              pool.n_tip);
}

// Runs rows [0, n) as consecutive blocks of about kCellsPerBlock cells, each
// block one parallel loop, polling for an interrupt between blocks. Blocks
// start at multiples of `align` rows so that the loops' chunks stay aligned.
template <typename RowCells, typename Block>
void in_row_blocks(std::int32_t n, std::int32_t align, RowCells row_cells,
                   Block run_block) {
  InterruptPoll poll;
  for (std::int32_t begin = 0; begin < n;) {
    std::int32_t end = begin;
    std::uint64_t cells = 0;
    while (end < n && cells < kCellsPerBlock) cells += row_cells(end++);
    end = static_cast<std::int32_t>(
        std::min<std::int64_t>(n, (static_cast<std::int64_t>(end) + align - 1) /
                                      align * align));
    run_block(begin, end);
    poll.add(cells);
    begin = end;
  }
}

// An N x N symmetric table filled by chunks of rows, one chunk per
// iteration of a dynamic schedule (row i has N - i - 1 pairs), in blocks
// between interrupt polls.
template <typename Cell, typename FillChunk>
SquareTable<Cell> symmetric_table(std::int32_t n, std::int32_t chunk,
                                  int n_threads, FillChunk fill_chunk) {
  SquareTable<Cell> table(static_cast<std::size_t>(n) * n);
  Cell* cells = table.data();
  // the threads filling it then fault once per huge page
  platform::adviseHugePages(cells, table.size() * sizeof(Cell));
  [[maybe_unused]] const int threads = platform::threadCount(n_threads);
  in_row_blocks(
      n, chunk,
      [n](std::int32_t i) { return static_cast<std::uint64_t>(n - i); },
      [&](std::int32_t begin, std::int32_t end) {
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
        for (std::int32_t first = begin; first < end; first += chunk)
          fill_chunk(first, std::min(end, first + chunk), cells);
      });
  return table;
}

}  // namespace

void check_thread_count(int n_threads, char const* routine) {
  if (n_threads == NA_INTEGER)
    Rcpp::stop("%s: n_threads must be 0 (the OpenMP default) or positive, "
               "not NA",
               routine);
  if (n_threads < 0)
    Rcpp::stop("%s: n_threads must be 0 (the OpenMP default) or positive, "
               "not %d",
               routine, n_threads);
  // The OpenMP runtime aborts the process when it cannot start the threads
  // asked for; far more threads than any machine has cores is a mistake.
  if (n_threads > platform::kMaxThreads)
    Rcpp::stop("%s: n_threads must be at most %d, not %d", routine,
               platform::kMaxThreads, n_threads);
}

bool tables_fit(std::int32_t n_splits) {
  const double n = n_splits;
  // In doubles: N^2 cells overflow no range, and a table larger than the
  // address space is over any budget.
  const double bytes = n * n * kTableCellBytes;
  if (n * n > static_cast<double>(std::vector<std::int32_t>().max_size()))
    return false;
  return bytes <= table_budget();
}

double set_table_budget(double bytes) {
  const double before = table_budget_override;
  table_budget_override =
      std::isnan(bytes) || bytes < 0 ? std::numeric_limits<double>::quiet_NaN()
                                     : bytes;
  return before;
}

SquareTable<std::int32_t> transfer_dist_mat(SplitPool const& pool,
                                            int n_threads) {
  auto fill_chunk = platform::has_popcnt ? distance_rows_hw : distance_rows_sw;
  return symmetric_table<std::int32_t>(
      pool.n_splits, distance_rows_per_chunk, n_threads,
      [&](std::int32_t first, std::int32_t last, std::int32_t* cells) {
        fill_chunk(pool, first, last, cells);
      });
}

std::vector<double> compute_td(TransferTables const& tables, bool normalize,
                               int n_threads) {
  SplitPool const& pool = tables.pool;
  const std::int32_t n = pool.n_splits;
  std::vector<double> split_cost(n, 0.0);
  double* cost = split_cost.data();
  std::int32_t const* cells = tables.tabled ? tables.td.data() : nullptr;
  auto fill_row = platform::has_popcnt ? computed_distances_hw : computed_distances_sw;
  std::uint64_t members = 0;
  for (auto const& m : pool.tree_members) members += m.size();
  // Without the table, row i is recomputed into a buffer of the thread's
  // first: every split is a member of some tree, so the trees' members
  // outnumber the row's cells, and each of them is then one look-up.
  const std::uint64_t row_cells = members + (cells ? 0 : n) + 1;
  [[maybe_unused]] const int threads = platform::threadCount(n_threads);
  in_row_blocks(
      n, 1, [row_cells](std::int32_t) { return row_cells; },
      [&](std::int32_t begin, std::int32_t end) {
#pragma omp parallel num_threads(threads)
        {
          std::vector<std::int32_t> buffer(cells ? 0 : n);
#pragma omp for schedule(static)
          for (std::int32_t i = begin; i < end; ++i) {
            const std::int32_t p = pool.light_side[i];
            if (p < 2) continue;
            std::int32_t const* row = cells + static_cast<std::size_t>(i) * n;
            if (!cells) {
              fill_row(pool, i, buffer.data());
              row = buffer.data();
            }
            cost[i] = transfer_cost(TableRow{row}, p, pool, normalize);
          }
        }
      });
  return split_cost;
}

SquareTable<std::uint8_t> compat_mat(SplitPool const& pool, int n_threads) {
  return symmetric_table<std::uint8_t>(
      pool.n_splits, compat_rows_per_chunk, n_threads,
      [&](std::int32_t first, std::int32_t last, std::uint8_t* cells) {
        fill_rows<std::uint8_t>(
            first, last, pool.n_splits, 1,
            [&](std::size_t i, std::size_t j) {
              return static_cast<std::uint8_t>(splits_compatible(
                  pool.split(static_cast<std::int32_t>(i)),
                  pool.split(static_cast<std::int32_t>(j)), pool.n_words,
                  pool.last_mask));
            },
            cells);
      });
}

std::int32_t const* distances_from(TransferTables const& tables,
                                   std::int32_t n,
                                   std::vector<std::int32_t>& buffer) {
  SplitPool const& pool = tables.pool;
  if (tables.tabled)
    return tables.td.data() + static_cast<std::size_t>(n) * pool.n_splits;
  buffer.resize(pool.n_splits);
  (platform::has_popcnt ? computed_distances_hw : computed_distances_sw)(pool, n,
                                                               buffer.data());
  return buffer.data();
}

std::uint8_t const* compatibilities_with(TransferTables const& tables,
                                         std::int32_t n,
                                         std::vector<std::uint8_t>& buffer) {
  SplitPool const& pool = tables.pool;
  if (tables.tabled)
    return tables.compat.data() + static_cast<std::size_t>(n) * pool.n_splits;
  buffer.resize(pool.n_splits);
  std::uint64_t const* a = pool.split(n);
  for (std::int32_t k = 0; k < pool.n_splits; ++k)
    buffer[k] = splits_compatible(a, pool.split(k), pool.n_words, pool.last_mask);
  return buffer.data();
}

std::int32_t transfer_distance(TransferTables const& tables, std::int32_t i,
                               std::int32_t j) {
  SplitPool const& pool = tables.pool;
  if (tables.tabled)
    return tables.td[static_cast<std::size_t>(i) * pool.n_splits + j];
  return (platform::has_popcnt ? pair_distance_hw : pair_distance_sw)(pool, i, j);
}

double addition_saving(TransferTables const& tables, std::int32_t n,
                       std::int32_t const* best_dist, double const* weight) {
  SplitPool const& pool = tables.pool;
  if (tables.tabled)
    return saving_sum(
        TableRow{tables.td.data() + static_cast<std::size_t>(n) * pool.n_splits},
        pool.n_splits, best_dist, weight);
  return (platform::has_popcnt ? computed_saving_hw : computed_saving_sw)(pool, n,
                                                                best_dist, weight);
}

}  // namespace transfer
