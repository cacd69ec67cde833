// Interrupt polling by amount of work, so that a poll costs little next to
// the work between two of them.
#ifndef PALVETRA_LOCAL_WORK_POLL_H
#define PALVETRA_LOCAL_WORK_POLL_H

#include <Rcpp.h>

#include <cstdint>

namespace local {

struct WorkPoll {
  // About a millisecond of the cheapest unit of work (one table lookup and
  // comparison); R's interrupt check costs far less than that.
  static constexpr std::uint64_t stride = std::uint64_t{1} << 21;
  std::uint64_t done = 0;
  std::uint64_t next = stride;

  void add(std::uint64_t units) {
    done += units;
    if (done >= next) {
      next = done + stride;
      Rcpp::checkUserInterrupt();
    }
  }
};

}  // namespace local

#endif
