#include "support/shared_splits.h"

#include <algorithm>

namespace support {

namespace {

// Marks the reference node whose tips are the positions low .. high, if
// there are `size` of them and such a node exists.
void markRun(ReferencePaths const& ref, int low, int high, int size,
             std::vector<unsigned char>& held) {
  if (size < 2 || high - low + 1 != size) return;
  if (const int v = nodeOfRun(ref, low, size)) held[v] = 1;
}

}  // namespace

void findSharedSplits(ReferencePaths const& ref, BootstrapPaths const& p,
                      SharedSplits& s) {
  const int n = ref.nTip;
  s.held.assign(ref.size.size(), 0);
  const std::size_t slots = p.left.size();
  s.low.resize(slots);
  s.high.resize(slots);
  for (auto it = p.order.rbegin(); it != p.order.rend(); ++it) {
    const int v = *it;
    if (v <= n) {
      s.low[v] = s.high[v] = ref.position[v];
      continue;
    }
    const int a = p.left[v], b = p.right[v];
    s.low[v] = b ? std::min(s.low[a], s.low[b]) : s.low[a];
    s.high[v] = b ? std::max(s.high[a], s.high[b]) : s.high[a];
  }
  // The tips outside a node are those before and after its run of the
  // tree's own tip order.
  s.prefixLow.resize(n + 1);
  s.prefixHigh.resize(n + 1);
  s.suffixLow.resize(n + 1);
  s.suffixHigh.resize(n + 1);
  s.prefixLow[0] = s.suffixLow[n] = n;
  s.prefixHigh[0] = s.suffixHigh[n] = -1;
  for (int i = 0; i < n; ++i) {
    const int at = ref.position[p.tipOrder[i]];
    s.prefixLow[i + 1] = std::min(s.prefixLow[i], at);
    s.prefixHigh[i + 1] = std::max(s.prefixHigh[i], at);
  }
  for (int i = n - 1; i >= 0; --i) {
    const int at = ref.position[p.tipOrder[i]];
    s.suffixLow[i] = std::min(s.suffixLow[i + 1], at);
    s.suffixHigh[i] = std::max(s.suffixHigh[i + 1], at);
  }
  for (int v : p.order) {
    if (v == p.root || v > p.nNode || v <= n) continue;  // added nodes are no clusters
    const int size = p.size[v];
    markRun(ref, s.low[v], s.high[v], size, s.held);
    const int a = p.firstTip[v], b = a + size;
    markRun(ref, std::min(s.prefixLow[a], s.suffixLow[b]),
            std::max(s.prefixHigh[a], s.suffixHigh[b]), n - size, s.held);
  }
}

}  // namespace support
