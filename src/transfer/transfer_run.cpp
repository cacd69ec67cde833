/*
 * Validates the options given from R and runs the phases of the transfer consensus in their fixed
 * order. A local TransferTables carries the state: the pool is filled first, its size decides
 * whether the N x N tables are held, and the cost and selection steps read whatever is there. The
 * caller receives only the pool and the selection flags, which share the same split indices.
 */
#include "transfer/transfer_run.h"

#include "transfer/greedy_transfer.h"
#include "transfer/transfer_tables.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <utility>

namespace transfer {

namespace {

// R's bool conversion reads NA as TRUE, so the value is looked at first.
bool read_flag(SEXP value, char const* name, char const* routine) {
  // The length is tested before element 0 is read, so NULL and zero-length vectors go to the last
  // stop.
  if (Rf_xlength(value) == 1) {
    switch (TYPEOF(value)) {
      case LGLSXP:
        // A break leaves the switch for the NA stop below it; the other types stop in the default
        // case.
        if (LOGICAL(value)[0] == NA_LOGICAL) break;
        return LOGICAL(value)[0] != 0;
      case INTSXP:
        if (INTEGER(value)[0] == NA_INTEGER) break;
        return INTEGER(value)[0] != 0;
      case REALSXP:
        if (std::isnan(REAL(value)[0])) break;
        return REAL(value)[0] != 0;
      default:
        Rcpp::stop("%s: %s must be TRUE or FALSE", routine, name);
    }
    Rcpp::stop("%s: %s must be TRUE or FALSE, not NA", routine, name);
  }
  // A long vector's length may not fit the int that %d expects, so it is capped at INT_MAX.
  Rcpp::stop("%s: %s must be TRUE or FALSE, one value, not %d", routine, name,
             static_cast<int>(std::min<R_xlen_t>(Rf_xlength(value), INT_MAX)));
}

}  // namespace

TransferOptions read_options(SEXP normalize, SEXP best_improvement,
                             SEXP init_majority, char const* routine) {
  TransferOptions options;
  options.normalize = read_flag(normalize, "normalize", routine);
  options.best_improvement =
      read_flag(best_improvement, "best_improvement", routine);
  options.init_majority = read_flag(init_majority, "init_majority", routine);
  return options;
}

void PhaseClock::mark(int boundary) {
  marks[boundary] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
}

TransferRun run_transfer(Rcpp::List const& split_list, int n_tip,
                         TransferOptions const& options, int n_threads,
                         char const* routine, PhaseClock* clock) {
  check_thread_count(n_threads, routine);
  auto mark = [clock](int boundary) {
    if (clock) clock->mark(boundary);
  };
  TransferTables tables;
  mark(0);
  tables.pool = pool_splits(split_list, n_tip, routine);
  mark(1);
  // Over the budget the cells are recomputed where they are read: the two
  // table phases then build nothing.
  tables.tabled = tables_fit(tables.pool.n_splits);
  // Must be filled before compute_td, which reads td whenever tabled is set.
  if (tables.tabled) tables.td = transfer_dist_mat(tables.pool, n_threads);
  mark(2);
  tables.split_cost = compute_td(tables, options.normalize, n_threads);
  mark(3);
  if (tables.tabled) tables.compat = compat_mat(tables.pool, n_threads);
  mark(4);
  std::vector<std::uint8_t> included =
      greedy(tables, options.normalize, options.best_improvement,
             options.init_majority, n_threads);
  mark(5);
  // The pool is moved out only after greedy has finished reading it; the distance and
  // compatibility tables are freed on return.
  return {std::move(tables.pool), std::move(included)};
}

}  // namespace transfer
