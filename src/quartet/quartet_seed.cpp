#include "quartet/quartet_search.h"

namespace quartet {

namespace {

bool in_majority(QuartetInput const& in, std::int32_t n) {
  return in.pool.counts[n] > 0.5 * in.n_trees;
}

}  // namespace

template <typename Cell>
void seed_greedy(QuartetState<Cell>& s, QuartetInput const& in,
                 std::vector<std::int32_t> const& order, InterruptPoll& poll) {
  for (std::int32_t n : order) {
    poll.add(1);
    if (in_majority(in, n) ||
        (s.incompat_count[n] == 0 && s.n_included < s.n_tip - 3)) {
      quartet_add(s, in, n);
      poll.add(induced_quartets(in, n) + s.n_splits);
    }
  }
}

template <typename Cell>
void seed_majority(QuartetState<Cell>& s, QuartetInput const& in, InterruptPoll& poll) {
  for (std::int32_t n = 0; n < s.n_splits; ++n) {
    poll.add(1);
    if (!in_majority(in, n)) continue;
    if (s.incompat_count[n] != 0 || s.n_included >= s.n_tip - 3)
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
