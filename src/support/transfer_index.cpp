// For the tips A below a reference node and a cluster C of the bootstrap
// tree, |A xor C| = |A| + |C| - 2|A n C| and the other side of C gives
// nTip minus that; so the transfer index is the smaller of |A| + lowest
// and nTip - |A| - highest over the offsets |C| - 2|A n C|. A grows along
// each heavy path of the reference from its bottom tip up, and is emptied
// again at its end.
#include "support/transfer_index.h"

#include <algorithm>

namespace support {

namespace {

// Held splits have index 0, and splits of a light side below 2 none.
bool needsIndex(ReferencePaths const& ref, SharedSplits const& shared, int v) {
  return v != ref.root && !shared.held[v] && lightSide(ref.size[v], ref.nTip) >= 2;
}

}  // namespace

std::int64_t addTransferIndices(ReferencePaths const& ref, BootstrapPaths& paths,
                                SharedSplits const& shared,
                                std::vector<std::int64_t>& indexSum) {
  std::int64_t work = 0;
  const int n = ref.nTip;
  for (int k = 0; k < ref.paths(); ++k) {
    int const* node = ref.pathNode.data() + ref.pathBegin[k];
    const int length = ref.pathBegin[k + 1] - ref.pathBegin[k];
    int last = length - 1;
    while (last > 0 && !needsIndex(ref, shared, node[last])) --last;
    if (last == 0) continue;
    work += addTip(paths, node[0]);
    for (int i = 1; i <= last; ++i) {
      const int v = node[i];
      for (int c = ref.lightBegin[v]; c < ref.lightBegin[v + 1]; ++c) {
        const int light = ref.lightChild[c];
        int const* tip = ref.leafOrder.data() + ref.leafBegin[light];
        for (int t = 0; t < ref.size[light]; ++t) work += addTip(paths, tip[t]);
      }
      if (!needsIndex(ref, shared, v)) continue;
      const int a = ref.size[v];
      indexSum[v] += std::min(a + paths.lowest, n - a - paths.highest);
    }
    work += clearTips(paths);
  }
  return work;
}

}  // namespace support
