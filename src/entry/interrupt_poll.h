// Polling R for a user interrupt from long native loops.
#ifndef PALVETRA_ENTRY_INTERRUPT_POLL_H
#define PALVETRA_ENTRY_INTERRUPT_POLL_H

#include <Rcpp.h>

#include <cstdint>

namespace entry {

// Counts work done on R's thread and asks R whether the user pressed
// Ctrl-C once enough has passed. A unit is one cheap step (a node visited,
// a word compared); a million of them take a few milliseconds, so polls
// come well within a tenth of a second and cost nothing measurable. An
// interrupt unwinds the call as Rcpp::internal::InterruptedException.
struct InterruptPoll {
  static constexpr std::int64_t kUnitsPerPoll = std::int64_t{1} << 20;
  std::int64_t pending = 0;

  void add(std::int64_t units) {
    pending += units;
    if (pending >= kUnitsPerPoll) {
      pending = 0;
      Rcpp::checkUserInterrupt();
    }
  }
};

}  // namespace entry

#endif
