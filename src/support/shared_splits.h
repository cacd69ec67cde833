// The splits of the reference that a bootstrap tree holds as they are:
// their transfer index is 0, and a heavy path whose remaining splits are
// all held needs no transfer index at all.
#ifndef PALVETRA_SUPPORT_SHARED_SPLITS_H
#define PALVETRA_SUPPORT_SHARED_SPLITS_H

#include "support/bootstrap_paths.h"
#include "support/reference_paths.h"

#include <vector>

namespace support {

// held[v]: whether the bootstrap tree has the split below reference node v.
struct SharedSplits {
  std::vector<unsigned char> held;
  // Scratch, kept to reuse its storage tree after tree.
  std::vector<int> low, high, prefixLow, prefixHigh, suffixLow, suffixHigh;
};

// Fills shared.held for the tree of `paths` (prepared), in time linear in
// the tips: a cluster of the tree, or the rest of the tips, is a split of
// the reference when the reference positions of its tips form a run that
// starts a node of that size.
void findSharedSplits(ReferencePaths const& reference, BootstrapPaths const& paths,
                      SharedSplits& shared);

}  // namespace support

#endif
