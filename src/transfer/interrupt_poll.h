// Polling for a user interrupt from R's thread at a cadence measured in
// units of work (cells, rows), so that a long loop answers Ctrl-C within a
// fraction of a second and a short one pays next to nothing. Only ever used
// between parallel regions: worker threads never touch R.
#ifndef PALVETRA_TRANSFER_INTERRUPT_POLL_H
#define PALVETRA_TRANSFER_INTERRUPT_POLL_H

#include <Rcpp.h>

#include <cstdint>

namespace transfer {

// About 2^25 cell evaluations take tens of milliseconds on one thread.
constexpr std::uint64_t kCellsPerPoll = std::uint64_t{1} << 25;

struct InterruptPoll {
  std::uint64_t done = 0;
  std::uint64_t every = kCellsPerPoll;

  void add(std::uint64_t work) {
    done += work;
    if (done >= every) {
      done = 0;
      Rcpp::checkUserInterrupt();
    }
  }
};

}  // namespace transfer

#endif
