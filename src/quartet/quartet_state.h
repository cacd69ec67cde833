// The selection the quartet search moves through, with per-quartet resolver
// counts that make a move's gain a lookup over the quartets its split induces.
#ifndef PALVETRA_QUARTET_QUARTET_STATE_H
#define PALVETRA_QUARTET_QUARTET_STATE_H

#include "quartet/quartet_tables.h"
#include "quartet/split_pool.h"

#include <cstdint>
#include <vector>

namespace quartet {

// What the moves read and never change: the pool and the rank tables.
struct QuartetInput {
  QuartetSplitPool const& pool;
  QuartetRanks ranks;
  std::int32_t n_trees;
};

// Per quartet q, one record of four cells, so a gain reads one place per
// quartet:
//   quartets[4q]     = resolver_count << 2 | resolution
//                      (selected splits resolving q; its state 0 .. 3 under
//                      the selection, 0 when none resolves it)
//   quartets[4q + h] = quartet_counts(q, h), h = 1 .. 3 (trees resolving q
//                      as h; state 0 is never read)
// Cell is std::uint16_t when every count and resolver count fits (the
// records, 8 bytes a quartet, then stay in the processor's cache at 100
// tips), std::uint32_t otherwise.
template <typename Cell>
struct QuartetState {
  std::vector<std::uint8_t> included;        // per split: 1 = selected
  std::int32_t n_included = 0;
  std::vector<std::int32_t> incompat_count;  // per split: selected splits crossing it
  std::vector<Cell> quartets;
  std::int32_t n_splits = 0, n_tip = 0, n_quartets = 0, n_trees = 0;
  std::vector<std::int32_t> scratch;         // splits crossing the last one moved
};

// Whether the 16-bit records hold every value the search can reach: tree
// counts up to n_trees, resolver counts up to the most splits ever selected
// (the majority splits a greedy start may add, plus n_tip).
bool compact_records_fit(QuartetSplitPool const& pool, int n_trees);

// The empty selection over the tally (layout in quartet_tally.h).
template <typename Cell>
QuartetState<Cell> empty_state(QuartetInput const& in,
                               std::vector<std::int32_t> const& quartet_counts);

template <typename Cell>
void quartet_add(QuartetState<Cell>& s, QuartetInput const& in, std::int32_t n);
template <typename Cell>
void quartet_remove(QuartetState<Cell>& s, QuartetInput const& in, std::int32_t n);

// Decrease of the total quartet disagreement (over quartets and trees) that
// removing, or adding, split n would bring. Sums of integers, so exact.
template <typename Cell>
double quartet_removal_gain(QuartetState<Cell> const& s, QuartetInput const& in,
                            std::int32_t n);
template <typename Cell>
double quartet_addition_gain(QuartetState<Cell> const& s, QuartetInput const& in,
                             std::int32_t n);

// The part of an addition gain over the unresolved quartets with two tips in
// `one` and two in `other`, disjoint tip sets on opposite sides of the split
// to be added: what the gain loses when a split inducing those quartets is
// added first.
template <typename Cell>
double quartet_addition_overlap(QuartetState<Cell> const& s, QuartetInput const& in,
                                TipSet const& one, TipSet const& other);

// Number of quartets split n induces, C(k, 2) C(n_tip - k, 2): the work of
// one of its moves or gains.
std::int64_t induced_quartets(QuartetInput const& in, std::int32_t n);

}  // namespace quartet

#endif
