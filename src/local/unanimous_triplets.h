// The rooted triplets that every input tree displays.
#ifndef PALVETRA_LOCAL_UNANIMOUS_TRIPLETS_H
#define PALVETRA_LOCAL_UNANIMOUS_TRIPLETS_H

#include <cstdint>
#include <vector>

#include "entry/interrupt_poll.h"
#include "tree/edge_input.h"

namespace local {

// Tip sets as masks of at most 20 bits: bit i is tip i + 1.
using TipMask = std::uint32_t;

// Entry [x * nTip + y], for 0-based tips x < y, marks every tip z such that
// all trees display xy|z (x and y closer to each other than to z). Entries
// with x >= y stay empty. No trees: nothing is unanimous.
std::vector<TipMask> unanimousTriplets(std::vector<rooted::EdgeList> const& trees,
                                       int nTip, entry::InterruptPoll& poll);

}  // namespace local

#endif
