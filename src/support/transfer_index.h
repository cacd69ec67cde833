// The transfer index of every edge of a reference tree in one bootstrap
// tree.
#ifndef PALVETRA_SUPPORT_TRANSFER_INDEX_H
#define PALVETRA_SUPPORT_TRANSFER_INDEX_H

#include "support/bootstrap_paths.h"
#include "support/reference_paths.h"
#include "support/shared_splits.h"

#include <cstdint>
#include <vector>

namespace support {

// Adds to indexSum[v], for every node v of the reference but its root
// whose split has a light side p of 2 or more, the transfer index of that
// split in the bootstrap tree of `paths` (prepared, with A empty; it is
// left so), whose shared splits are `shared`: the fewest tips to move to
// make it one of the tree's splits, at most p - 1. Returns the work done,
// in range nodes visited.
std::int64_t addTransferIndices(ReferencePaths const& reference,
                                BootstrapPaths& paths, SharedSplits const& shared,
                                std::vector<std::int64_t>& indexSum);

}  // namespace support

#endif
