#include "quartet/quartet_search.h"

namespace quartet {

namespace {

bool in_majority(QuartetInput const& in, std::int32_t n) {
  return in.pool.counts[n] > 0.5 * in.n_trees;
}

// A tip split resolves no quartet and fits any tree, so it takes none of
// the n_tip - 3 places of a resolved tree.
bool tip_split(QuartetInput const& in, std::int32_t n) {
  return in.pool.light_side[n] < 2;
}

}  // namespace

template <typename Cell>
void seed_greedy(QuartetState<Cell>& s, QuartetInput const& in,
                 std::vector<std::int32_t> const& order, InterruptPoll& poll) {
  for (std::int32_t n : order) {
    poll.add(1);
    // Majority splits of trees are compatible with each other; one that
    // crosses the start can only come from a tree whose rows cross, and is
    // left out so that the start stays a tree.
    if ((in_majority(in, n) && s.incompat_count[n] == 0) ||
        (s.incompat_count[n] == 0 && s.n_included < s.n_tip - 3)) {
      quartet_add(s, in, n);
      poll.add(induced_quartets(in, n) + s.n_splits);
    }
  }
}

template <typename Cell>
void seed_majority(QuartetState<Cell>& s, QuartetInput const& in, InterruptPoll& poll) {
  std::int32_t tip_splits = 0;  // majority tip splits seeded so far
  for (std::int32_t n = 0; n < s.n_splits; ++n) {
    poll.add(1);
    if (!in_majority(in, n)) continue;
    if (tip_split(in, n)) {
      quartet_add(s, in, n);
      ++tip_splits;
      continue;
    }
    if (s.incompat_count[n] != 0 || s.n_included - tip_splits >= s.n_tip - 3)
      Rcpp::stop("Internal error: majority split is incompatible \u2014 please report this bug.");
    quartet_add(s, in, n);
    poll.add(induced_quartets(in, n) + s.n_splits);
  }
}

template void seed_greedy(QuartetState<std::uint16_t>&, QuartetInput const&,
                          std::vector<std::int32_t> const&, InterruptPoll&);
template void seed_greedy(QuartetState<std::uint32_t>&, QuartetInput const&,
                          std::vector<std::int32_t> const&, InterruptPoll&);
template void seed_majority(QuartetState<std::uint16_t>&, QuartetInput const&,
                            InterruptPoll&);
template void seed_majority(QuartetState<std::uint32_t>&, QuartetInput const&,
                            InterruptPoll&);

}  // namespace quartet
