// The selection the quartet search moves through, with per-quartet resolver
// counts that make a move's gain a lookup over the quartets its split induces.
#ifndef PALVETRA_QUARTET_QUARTET_STATE_H
#define PALVETRA_QUARTET_QUARTET_STATE_H

#include "quartet/quartet_tables.h"
#include "quartet/split_pool.h"

#include <cstdint>
#include <vector>

namespace quartet {

// What the moves read and never change: the pool, its tally (layout in
// quartet_tally.h) and the rank tables.
struct QuartetInput {
  QuartetSplitPool const& pool;
  std::vector<std::int32_t> const& quartet_counts;
  QuartetRanks ranks;
  std::int32_t n_trees;
};

struct QuartetState {
  std::vector<std::uint8_t> included;        // per split: 1 = selected
  std::int32_t n_included = 0;
  std::vector<std::int32_t> incompat_count;  // per split: selected splits crossing it
  std::vector<std::int32_t> resolver_count;  // per quartet: selected splits resolving it
  std::vector<std::uint8_t> resolution;      // per quartet: its state (0 .. 3) under the selection
  std::int32_t n_splits = 0, n_tip = 0, n_quartets = 0, n_trees = 0;
  std::vector<std::int32_t> scratch;         // incompatible splits of the last move
};

QuartetState empty_state(QuartetInput const& in);

void quartet_add(QuartetState& s, QuartetInput const& in, std::int32_t n);
void quartet_remove(QuartetState& s, QuartetInput const& in, std::int32_t n);

// Decrease of the total quartet disagreement (over quartets and trees) that
// removing, or adding, split n would bring. Sums of integers, so exact.
double quartet_removal_gain(QuartetState const& s, QuartetInput const& in, std::int32_t n);
double quartet_addition_gain(QuartetState const& s, QuartetInput const& in, std::int32_t n);

// Number of quartets split n induces, C(k, 2) C(n_tip - k, 2): the work of
// one of its moves or gains.
std::int64_t induced_quartets(QuartetInput const& in, std::int32_t n);

}  // namespace quartet

#endif
