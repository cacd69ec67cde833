// Polling for a user interrupt from R's thread in loops whose steps take
// anything from a microsecond to many milliseconds: the clock decides when
// to ask R, so short steps do not pay for a poll each.
#ifndef PALVETRA_BHV_INTERRUPT_POLL_H
#define PALVETRA_BHV_INTERRUPT_POLL_H

#include <Rcpp.h>

#include <chrono>

namespace bhv {

struct InterruptPoll {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();

  // Asks R at most every 20 ms; throws Rcpp's interrupt exception when the
  // user has pressed Ctrl-C. Call only from R's thread.
  void operator()() {
    const Clock::time_point now = Clock::now();
    if (now - last < std::chrono::milliseconds(20)) return;
    last = now;
    Rcpp::checkUserInterrupt();
  }
};

}  // namespace bhv

#endif
