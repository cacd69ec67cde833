#include "quartet/quartet_search.h"

namespace quartet {

namespace {

bool addable(QuartetState const& s, std::int32_t n) {
  return s.incompat_count[n] == 0 && s.n_included < s.n_tip - 3;
}

// Gain of the one move split n allows (remove it if selected, else add it
// if addable); false when it allows none.
bool move_gain(QuartetState const& s, QuartetInput const& in, std::int32_t n,
               double& gain, InterruptPoll& poll) {
  if (s.included[n]) {
    gain = quartet_removal_gain(s, in, n);
  } else if (addable(s, n)) {
    gain = quartet_addition_gain(s, in, n);
  } else {
    poll.spend(1);
    return false;
  }
  poll.spend(induced_quartets(in, n) + 1);
  return true;
}

void apply_move(QuartetState& s, QuartetInput const& in, std::int32_t n,
                InterruptPoll& poll) {
  if (s.included[n])
    quartet_remove(s, in, n);
  else
    quartet_add(s, in, n);
  poll.spend(induced_quartets(in, n) + s.n_splits);
}

}  // namespace

void first_improvement(QuartetState& s, QuartetInput const& in,
                       std::vector<std::int32_t> const& order, InterruptPoll& poll) {
  for (;;) {
    Rcpp::checkUserInterrupt();
    bool moved = false;
    for (std::int32_t n : order) {
      double gain;
      if (move_gain(s, in, n, gain, poll) && gain > 0) {
        apply_move(s, in, n, poll);
        moved = true;
        break;
      }
    }
    if (!moved) return;
  }
}

void best_improvement(QuartetState& s, QuartetInput const& in,
                      std::vector<std::int32_t> const& order, InterruptPoll& poll) {
  for (;;) {
    Rcpp::checkUserInterrupt();
    std::int32_t best = -1;
    double best_gain = 0;
    for (std::int32_t n : order) {
      double gain;
      if (move_gain(s, in, n, gain, poll) && (best < 0 || gain > best_gain)) {
        best = n;
        best_gain = gain;
      }
    }
    if (best < 0 || !(best_gain > 0)) return;
    apply_move(s, in, best, poll);
  }
}

}  // namespace quartet
