#include "quartet/quartet_state.h"

#include "quartet/split_compatibility.h"

namespace quartet {

namespace {

// Two disjoint tip sets as increasing tip lists (side 1 and side 0; other
// tips, side 2, take no part), and for each tip t and side s the position in
// list s of its first tip above t.
struct QuartetSides {
  std::uint8_t side[kMaxTips];
  std::uint8_t list[2][kMaxTips];
  int size[2] = {0, 0};
  std::uint8_t above[2][kMaxTips];
};

bool has_tip(TipSet const& set, int t) { return (set[t / 64] >> (t % 64)) & 1U; }

void quartet_sides(TipSet const& one, TipSet const& zero, int n_tip, QuartetSides& s) {
  s.size[0] = s.size[1] = 0;
  for (int t = 0; t < n_tip; ++t) {
    const int side = has_tip(one, t) ? 1 : has_tip(zero, t) ? 0 : 2;
    s.side[t] = static_cast<std::uint8_t>(side);
    if (side < 2) s.list[side][s.size[side]++] = static_cast<std::uint8_t>(t);
    s.above[0][t] = static_cast<std::uint8_t>(s.size[0]);
    s.above[1][t] = static_cast<std::uint8_t>(s.size[1]);
  }
}

void split_sides(QuartetSplitPool const& pool, std::int32_t n, QuartetSides& s) {
  TipSet const& marked = pool.sides[n];
  quartet_sides(marked, other_side(marked, pool.n_tip), pool.n_tip, s);
}

// Calls visit(q, h) for every quartet q with two tips on each side, h being
// its state under the split the sides belong to, in increasing order of q. The
// fourth tip runs over one side's list, so consecutive visits stay within one
// run of ranks.
template <typename Visit>
void for_each_induced(QuartetRanks const& ranks, QuartetSides const& s, Visit&& visit) {
  const int n = ranks.n_tip;
  if (s.size[0] < 2 || s.size[1] < 2) return;
  for (int a = 0; a + 3 < n; ++a) {
    const int sa = s.side[a];
    if (sa > 1) continue;
    for (int b = a + 1; b + 2 < n; ++b) {
      const int sb = s.side[b];
      if (sb > 1) continue;
      if (sa == sb) {
        // c and d both on the other side: ab|cd
        const int o = 1 - sa;
        std::uint8_t const* list = s.list[o];
        const int size = s.size[o];
        for (int i = s.above[o][b]; i + 1 < size; ++i) {
          const int c = list[i];
          const std::int32_t base = ranks.rank(a, b, c, 0);
          for (int j = i + 1; j < size; ++j) visit(base + list[j], 3);
        }
      } else {
        // one tip on each side so far; d completes the side c leaves short
        for (int c = b + 1; c + 1 < n; ++c) {
          if (s.side[c] > 1) continue;
          const int o = 1 - s.side[c];
          const int h = s.side[c] == sa ? 2 : 1;
          std::uint8_t const* list = s.list[o];
          const int size = s.size[o];
          const std::int32_t base = ranks.rank(a, b, c, 0);
          for (int j = s.above[o][c]; j < size; ++j) visit(base + list[j], h);
        }
      }
    }
  }
}

}  // namespace

bool compact_records_fit(QuartetSplitPool const& pool, int n_trees) {
  std::int64_t majority = 0;
  for (std::int32_t c : pool.counts) majority += c > 0.5 * n_trees;
  return n_trees <= 0xffff && majority + pool.n_tip <= (0xffff >> 2);
}

template <typename Cell>
QuartetState<Cell> empty_state(QuartetInput const& in,
                               std::vector<std::int32_t> const& quartet_counts) {
  QuartetState<Cell> s;
  s.n_splits = in.pool.n_splits;
  s.n_tip = in.pool.n_tip;
  s.n_quartets = quartet_total(s.n_tip);
  s.n_trees = in.n_trees;
  s.included.assign(s.n_splits, 0);
  s.incompat_count.assign(s.n_splits, 0);
  s.quartets.resize(4 * static_cast<std::size_t>(s.n_quartets));
  for (std::size_t i = 0; i < s.quartets.size(); ++i)
    s.quartets[i] = i % 4 == 0 ? 0 : static_cast<Cell>(quartet_counts[i]);
  return s;
}

std::int64_t induced_quartets(QuartetInput const& in, std::int32_t n) {
  const std::int64_t k = static_cast<std::int64_t>(in.pool.split_tips[n].size());
  const std::int64_t rest = in.pool.n_tip - k;
  return (k * (k - 1) / 2) * (rest * (rest - 1) / 2);
}

template <typename Cell>
void quartet_add(QuartetState<Cell>& s, QuartetInput const& in, std::int32_t n) {
  s.included[n] = 1;
  ++s.n_included;
  incompatible_with(in.pool, n, s.scratch);
  for (std::int32_t k : s.scratch) ++s.incompat_count[k];
  QuartetSides sides;
  split_sides(in.pool, n, sides);
  Cell* record = s.quartets.data();
  for_each_induced(in.ranks, sides, [&](std::int32_t q, int h) {
    Cell& status = record[4 * static_cast<std::size_t>(q)];
    status = static_cast<Cell>(status == 0 ? 4 | h : status + 4);
  });
}

template <typename Cell>
void quartet_remove(QuartetState<Cell>& s, QuartetInput const& in, std::int32_t n) {
  s.included[n] = 0;
  --s.n_included;
  incompatible_with(in.pool, n, s.scratch);
  for (std::int32_t k : s.scratch) --s.incompat_count[k];
  QuartetSides sides;
  split_sides(in.pool, n, sides);
  Cell* record = s.quartets.data();
  for_each_induced(in.ranks, sides, [&](std::int32_t q, int) {
    Cell& status = record[4 * static_cast<std::size_t>(q)];
    status = static_cast<Cell>(status >> 2 == 1 ? 0 : status - 4);
  });
}

// Removal: sum over induced quartets resolved by this split alone of
// T - 2 count(q, h), h the selection's state; addition: sum over induced
// quartets no selected split resolves of 2 count(q, h) - T, h the state under
// the split. Both are kept as a count sum and a number of terms.
template <typename Cell>
double quartet_removal_gain(QuartetState<Cell> const& s, QuartetInput const& in,
                            std::int32_t n) {
  QuartetSides sides;
  split_sides(in.pool, n, sides);
  Cell const* record = s.quartets.data();
  std::int64_t agree = 0, terms = 0;
  for_each_induced(in.ranks, sides, [&](std::int32_t q, int) {
    Cell const* r = record + 4 * static_cast<std::size_t>(q);
    const int resolution = r[0] & 3;
    if (r[0] >> 2 == 1 && resolution != 0) {
      agree += r[resolution];
      ++terms;
    }
  });
  return static_cast<double>(terms * in.n_trees - 2 * agree);
}

namespace {

// The gain of resolving, as the given sides induce them, the quartets no
// split resolves yet: agreeing votes count for, the others against.
template <typename Cell>
double open_quartet_gain(QuartetState<Cell> const& s, QuartetInput const& in,
                         QuartetSides const& sides) {
  Cell const* record = s.quartets.data();
  std::int64_t agree = 0, terms = 0;
  for_each_induced(in.ranks, sides, [&](std::int32_t q, int h) {
    Cell const* r = record + 4 * static_cast<std::size_t>(q);
    const std::int64_t open = r[0] == 0;
    agree += open * r[h];
    terms += open;
  });
  return static_cast<double>(2 * agree - terms * in.n_trees);
}

}  // namespace

template <typename Cell>
double quartet_addition_gain(QuartetState<Cell> const& s, QuartetInput const& in,
                             std::int32_t n) {
  QuartetSides sides;
  split_sides(in.pool, n, sides);
  return open_quartet_gain(s, in, sides);
}

template <typename Cell>
double quartet_addition_overlap(QuartetState<Cell> const& s, QuartetInput const& in,
                                TipSet const& one, TipSet const& other) {
  QuartetSides sides;
  quartet_sides(one, other, in.pool.n_tip, sides);
  return open_quartet_gain(s, in, sides);
}

#define PALVETRA_QUARTET_STATE(Cell)                                           \
  template QuartetState<Cell> empty_state(QuartetInput const&,                 \
                                          std::vector<std::int32_t> const&);   \
  template void quartet_add(QuartetState<Cell>&, QuartetInput const&,          \
                            std::int32_t);                                     \
  template void quartet_remove(QuartetState<Cell>&, QuartetInput const&,       \
                               std::int32_t);                                  \
  template double quartet_removal_gain(QuartetState<Cell> const&,              \
                                       QuartetInput const&, std::int32_t);     \
  template double quartet_addition_gain(QuartetState<Cell> const&,             \
                                        QuartetInput const&, std::int32_t);    \
  template double quartet_addition_overlap(QuartetState<Cell> const&,          \
                                           QuartetInput const&, TipSet const&, \
                                           TipSet const&);
PALVETRA_QUARTET_STATE(std::uint16_t)
PALVETRA_QUARTET_STATE(std::uint32_t)
#undef PALVETRA_QUARTET_STATE

}  // namespace quartet
