#include "quartet/quartet_state.h"

#include "quartet/split_compatibility.h"

namespace quartet {

namespace {

// The two sides of a split as increasing tip lists, and for each tip t and
// side s the position in list s of its first tip above t.
struct SplitSides {
  std::uint8_t side[kMaxTips];
  std::uint8_t list[2][kMaxTips];
  int size[2] = {0, 0};
  std::uint8_t above[2][kMaxTips];
};

void split_sides(QuartetSplitPool const& pool, std::int32_t n, SplitSides& s) {
  const int n_tip = pool.n_tip;
  TipSet const& marked = pool.sides[n];
  s.size[0] = s.size[1] = 0;
  for (int t = 0; t < n_tip; ++t) {
    const int side = static_cast<int>((marked[t / 64] >> (t % 64)) & 1U);
    s.side[t] = static_cast<std::uint8_t>(side);
    s.list[side][s.size[side]++] = static_cast<std::uint8_t>(t);
    s.above[0][t] = static_cast<std::uint8_t>(s.size[0]);
    s.above[1][t] = static_cast<std::uint8_t>(s.size[1]);
  }
}

// Calls visit(q, h) for every quartet q the split induces (two tips on each
// side), h being its state under the split, in increasing order of q. The
// fourth tip runs over one side's list, so consecutive visits stay within one
// run of ranks.
template <typename Visit>
void for_each_induced(QuartetRanks const& ranks, SplitSides const& s, Visit&& visit) {
  const int n = ranks.n_tip;
  if (s.size[0] < 2 || s.size[1] < 2) return;
  for (int a = 0; a + 3 < n; ++a) {
    const int sa = s.side[a];
    for (int b = a + 1; b + 2 < n; ++b) {
      const int sb = s.side[b];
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

QuartetState empty_state(QuartetInput const& in) {
  QuartetState s;
  s.n_splits = in.pool.n_splits;
  s.n_tip = in.pool.n_tip;
  s.n_quartets = quartet_total(s.n_tip);
  s.n_trees = in.n_trees;
  s.included.assign(s.n_splits, 0);
  s.incompat_count.assign(s.n_splits, 0);
  s.resolver_count.assign(s.n_quartets, 0);
  s.resolution.assign(s.n_quartets, 0);
  return s;
}

std::int64_t induced_quartets(QuartetInput const& in, std::int32_t n) {
  const std::int64_t k = static_cast<std::int64_t>(in.pool.split_tips[n].size());
  const std::int64_t rest = in.pool.n_tip - k;
  return (k * (k - 1) / 2) * (rest * (rest - 1) / 2);
}

void quartet_add(QuartetState& s, QuartetInput const& in, std::int32_t n) {
  s.included[n] = 1;
  ++s.n_included;
  incompatible_with(in.pool, n, s.scratch);
  for (std::int32_t k : s.scratch) ++s.incompat_count[k];
  SplitSides sides;
  split_sides(in.pool, n, sides);
  std::int32_t* count = s.resolver_count.data();
  std::uint8_t* resolution = s.resolution.data();
  for_each_induced(in.ranks, sides, [&](std::int32_t q, int h) {
    if (count[q]++ == 0) resolution[q] = static_cast<std::uint8_t>(h);
  });
}

void quartet_remove(QuartetState& s, QuartetInput const& in, std::int32_t n) {
  s.included[n] = 0;
  --s.n_included;
  incompatible_with(in.pool, n, s.scratch);
  for (std::int32_t k : s.scratch) --s.incompat_count[k];
  SplitSides sides;
  split_sides(in.pool, n, sides);
  std::int32_t* count = s.resolver_count.data();
  std::uint8_t* resolution = s.resolution.data();
  for_each_induced(in.ranks, sides, [&](std::int32_t q, int) {
    if (count[q]-- == 1) resolution[q] = 0;
  });
}

// Removal: sum over induced quartets resolved by this split alone of
// T - 2 count(q, h), h the selection's state; addition: sum over induced
// quartets no selected split resolves of 2 count(q, h) - T, h the state under
// the split. Both are kept as a count sum and a number of terms.
double quartet_removal_gain(QuartetState const& s, QuartetInput const& in, std::int32_t n) {
  SplitSides sides;
  split_sides(in.pool, n, sides);
  std::int32_t const* count = s.resolver_count.data();
  std::uint8_t const* resolution = s.resolution.data();
  std::int32_t const* tally = in.quartet_counts.data();
  std::int64_t agree = 0, terms = 0;
  for_each_induced(in.ranks, sides, [&](std::int32_t q, int) {
    if (count[q] == 1 && resolution[q] != 0) {
      agree += tally[4 * static_cast<std::size_t>(q) + resolution[q]];
      ++terms;
    }
  });
  return static_cast<double>(terms * in.n_trees - 2 * agree);
}

double quartet_addition_gain(QuartetState const& s, QuartetInput const& in, std::int32_t n) {
  SplitSides sides;
  split_sides(in.pool, n, sides);
  std::int32_t const* count = s.resolver_count.data();
  std::int32_t const* tally = in.quartet_counts.data();
  std::int64_t agree = 0, terms = 0;
  for_each_induced(in.ranks, sides, [&](std::int32_t q, int h) {
    if (count[q] == 0) {
      agree += tally[4 * static_cast<std::size_t>(q) + h];
      ++terms;
    }
  });
  return static_cast<double>(2 * agree - terms * in.n_trees);
}

}  // namespace quartet
