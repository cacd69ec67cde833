// The quartet consensus driver: check the tip count, pool and tally the
// splits, seed and search a selection, hand it back to R.
#include "quartet/quartet_consensus.h"

#include "quartet/quartet_search.h"
#include "quartet/quartet_state.h"
#include "quartet/quartet_tally.h"
#include "quartet/selection_result.h"
#include "quartet/split_pool.h"

#include <cstdint>
#include <vector>

namespace {

char const* const kRoutine = "cpp_quartet_consensus";

// A logical scalar, with the binding's own errors for other lengths and
// types; NA, which the binding would read as TRUE, is an error.
bool read_flag(SEXP x, char const* routine, char const* name) {
  // Converting first lets a wrong length or type raise the binding's own error, so element 0
  // exists by the time it is tested for NA.
  const bool value = Rcpp::as<bool>(x);
  Rcpp::LogicalVector as_logical(x);
  if (as_logical[0] == NA_LOGICAL)
    Rcpp::stop("%s: %s must be TRUE or FALSE, not NA", routine, name);
  return value;
}

void check_tip_count(int n_tip) {
  if (n_tip > quartet::kMaxTips)
    Rcpp::stop("Quartet() supports at most %d tips.", quartet::kMaxTips);
  // Four tips are the fewest that form a quartet: C(4, 4) = 1, while three tips give none.
  if (n_tip < 4) Rcpp::stop("Need at least 4 tips for quartet consensus.");
}

// Seeds and searches a selection over the tally, which it frees once its
// records hold the counts.
template <typename Cell>
std::vector<std::uint8_t> select_splits(quartet::QuartetInput const& in,
                                        std::vector<std::int32_t>& counts,
                                        bool majority, bool greedy, bool best) {
  quartet::QuartetState<Cell> state = quartet::empty_state<Cell>(in, counts);
  // Swapping with an empty temporary releases the storage, which clear() would keep. The caller's
  // vector is empty from here on, so nothing after this may read the tally.
  std::vector<std::int32_t>().swap(counts);
  const std::vector<std::int32_t> order = quartet::visit_order(in.pool);
  quartet::InterruptPoll poll;
  // Greedy takes precedence when both flags are set. With neither, the search starts from the
  // state as empty_state built it.
  if (greedy)
    quartet::seed_greedy(state, in, order, poll);
  else if (majority)
    quartet::seed_majority(state, in, poll);
  if (best)
    quartet::best_improvement(state, in, order, poll);
  else
    quartet::first_improvement(state, in, order, poll);
  return state.included;
}

}  // namespace

Rcpp::List cpp_quartet_consensus(Rcpp::List split_list, int n_tip,
                                 SEXP init_majority, SEXP init_greedy,
                                 SEXP best_improvement) {
  // The flags are read before any pooling, so a bad argument fails before the costly work starts.
  const bool majority = read_flag(init_majority, kRoutine, "init_majority");
  const bool greedy = read_flag(init_greedy, kRoutine, "init_greedy");
  const bool best = read_flag(best_improvement, kRoutine, "best_improvement");
  check_tip_count(n_tip);
  const int n_trees = static_cast<int>(split_list.size());
  const quartet::QuartetSplitPool pool = quartet::pool_splits(split_list, n_tip, kRoutine);
  if (pool.n_splits == 0) return quartet::selection_result(pool, {});

  std::vector<std::int32_t> counts = quartet::tally_quartets(pool, n_trees);
  const quartet::QuartetInput in{pool, quartet::quartet_ranks(n_tip), n_trees};
  // Only the chosen branch runs, so the tally is consumed once. Both cell widths go through the
  // same seeding and search; the narrower one is used when compact_records_fit accepts the pool
  // and tree count.
  const std::vector<std::uint8_t> included =
      quartet::compact_records_fit(pool, n_trees)
          ? select_splits<std::uint16_t>(in, counts, majority, greedy, best)
          : select_splits<std::uint32_t>(in, counts, majority, greedy, best);
  return quartet::selection_result(pool, included);
}

Rcpp::IntegerMatrix quartet_tally_for_tests(Rcpp::List split_list, int n_tip) {
  check_tip_count(n_tip);
  const int n_trees = static_cast<int>(split_list.size());
  const quartet::QuartetSplitPool pool =
      quartet::pool_splits(split_list, n_tip, "quartet_tally_for_tests");
  const std::int32_t n_quartets = quartet::quartet_total(n_tip);
  Rcpp::IntegerMatrix out(n_quartets, 4);
  if (pool.n_splits == 0) {
    // Without splits no tree resolves anything, so column 0 takes every tree and the other columns
    // keep the zeros the matrix was created with. Three trees on 5 tips give five rows of 3, 0, 0,
    // 0.
    for (std::int32_t q = 0; q < n_quartets; ++q) out(q, 0) = n_trees;
    return out;
  }
  const std::vector<std::int32_t> counts = quartet::tally_quartets(pool, n_trees);
  // The tally stores four consecutive counts per quartet, while an R matrix is stored by column,
  // so entries are copied one by one: q = 2, h = 3 reads counts[11]. The cast widens q before the
  // multiplication, keeping the index from overflowing 32 bits.
  for (std::int32_t q = 0; q < n_quartets; ++q)
    for (int h = 0; h < 4; ++h) out(q, h) = counts[4 * static_cast<std::size_t>(q) + h];
  return out;
}
