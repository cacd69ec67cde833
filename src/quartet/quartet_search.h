// The selection moves of the quartet consensus: the visit order, the two
// ways of seeding a selection and the two local searches.
#ifndef PALVETRA_QUARTET_QUARTET_SEARCH_H
#define PALVETRA_QUARTET_QUARTET_SEARCH_H

#include "entry/interrupt_poll.h"
#include "quartet/quartet_state.h"

#include <Rcpp.h>

#include <cstdint>
#include <vector>

namespace quartet {

// One unit per quartet visited or split compared.
using entry::InterruptPoll;

// Pool indices by decreasing tree count; equal counts in the order the
// introsort (std::sort) leaves them.
std::vector<std::int32_t> visit_order(QuartetSplitPool const& pool);

// Walks the visit order adding every split in more than half of the trees,
// and every other split crossing no selected one while fewer than n_tip - 3
// are selected.
template <typename Cell>
void seed_greedy(QuartetState<Cell>& s, QuartetInput const& in,
                 std::vector<std::int32_t> const& order, InterruptPoll& poll);

// Adds the splits in more than half of the trees, in pool order.
template <typename Cell>
void seed_majority(QuartetState<Cell>& s, QuartetInput const& in, InterruptPoll& poll);

// Repeats the first (first_improvement) or the largest (best_improvement)
// strictly positive move along the visit order until none is left.
template <typename Cell>
void first_improvement(QuartetState<Cell>& s, QuartetInput const& in,
                       std::vector<std::int32_t> const& order, InterruptPoll& poll);
template <typename Cell>
void best_improvement(QuartetState<Cell>& s, QuartetInput const& in,
                      std::vector<std::int32_t> const& order, InterruptPoll& poll);

}  // namespace quartet

#endif
