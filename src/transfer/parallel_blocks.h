// Long parallel loops of the transfer consensus run as consecutive blocks
// of about kCellsPerBlock cell evaluations, each block one parallel region,
// so that R's thread can poll for an interrupt between blocks (worker
// threads never touch R) within a fraction of a second.
#ifndef PALVETRA_TRANSFER_PARALLEL_BLOCKS_H
#define PALVETRA_TRANSFER_PARALLEL_BLOCKS_H

#include "entry/interrupt_poll.h"

#include <cstdint>

namespace transfer {

// About 2^25 cells take tens of milliseconds on one thread, far longer
// than starting a parallel region.
constexpr std::uint64_t kCellsPerBlock = std::uint64_t{1} << 25;

using entry::InterruptPoll;

}  // namespace transfer

#endif
