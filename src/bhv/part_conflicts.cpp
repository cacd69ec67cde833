// In nested trees the rows come from three bit rows per tree-1 split x,
// over the part's tree-2 splits y:
//   meet(x)    y shares a tip with x: the union of x's children's rows;
//   holds(x)   y holds x: the intersection of its children's rows;
//   outside(x) y has a tip outside x: outside(parent) and the meets of x's
//              siblings.
// A tip or common split right below the part's top (an item of the part) is
// met and held by the tree-2 splits above it, its chain. Then x and y cross
// exactly when y is in meet(x) and outside(x) but not in holds(x).
#include "bhv/part_conflicts.h"
#include "platform/bit_count.h"

#include <cstddef>

namespace bhv {

namespace {

int wordsFor64(int bits) { return (bits + 63) / 64; }

struct PartView {
  int p, q, words, nLeaves;
  int const* aBySize;  // largest first
  int const* bBySize;
  int const* leaves;
};

PartView viewOf(TreeParts const& parts, int k) {
  const int p = parts.aStart[k + 1] - parts.aStart[k];
  const int q = parts.bStart[k + 1] - parts.bStart[k];
  return {p, q, wordsFor64(q), parts.leafStart[k + 1] - parts.leafStart[k],
          parts.aBySize.data() + parts.aStart[k], parts.bBySize.data() + parts.bStart[k],
          parts.leafNodes.data() + parts.leafStart[k]};
}

// Row y: B split y and the B splits of the part above it.
void chainRows(TreeParts const& parts, SplitLayout const& layout2, PartView const& v,
               std::vector<Word>& chain) {
  const std::size_t w = v.words;
  chain.assign(v.q * w, 0);
  for (int n = 0; n < v.q; ++n) {  // parents first
    const int j = v.bBySize[n];
    const int y = parts.local2[j];
    Word* row = chain.data() + y * w;
    row[y / 64] |= Word{1} << (y % 64);
    const int parent = layout2.splitParent[j];
    if (parent < 0 || parts.partner2[parent] >= 0) continue;
    Word const* up = chain.data() + parts.local2[parent] * w;
    for (std::size_t i = 0; i < w; ++i) row[i] |= up[i];
  }
}

// The parent of a tree-1 item as a slot: a split of the part, or p for the
// part's top.
int slotOf(TreeParts const& parts, int parent, int p) {
  return parent >= 0 && parts.partner1[parent] < 0 ? parts.local1[parent] : p;
}

int parentIn(SplitLayout const& layout, int node, int nTip) {
  return node < nTip ? layout.tipParent[node] : layout.splitParent[node - nTip];
}

// Each item's chain (as the lowest B split above it, -1 for none), and the
// items' rows gathered up the tree-1 splits.
void meetAndHold(TreeParts const& parts, SplitLayout const& layout1,
                 SplitLayout const& layout2, int nTip, PartView const& v,
                 ConflictWorkspace& ws) {
  const std::size_t w = v.words;
  ws.leafAncestor.resize(v.nLeaves);
  ws.meet.assign(v.p * w, 0);
  ws.contain.assign(v.p * w, ~Word{0});
  for (int l = 0; l < v.nLeaves; ++l) {
    const int node = v.leaves[l];
    const int tree2Node = node < nTip ? node : nTip + parts.partner1[node - nTip];
    const int above = parentIn(layout2, tree2Node, nTip);
    const int chain = above >= 0 && parts.partner2[above] < 0 ? parts.local2[above] : -1;
    ws.leafAncestor[l] = chain;
    const int x = slotOf(parts, parentIn(layout1, node, nTip), v.p);
    if (x == v.p) continue;
    Word* meet = ws.meet.data() + x * w;
    Word* holds = ws.contain.data() + x * w;
    if (chain < 0) {
      for (std::size_t i = 0; i < w; ++i) holds[i] = 0;
      continue;
    }
    Word const* row = ws.chain.data() + chain * w;
    for (std::size_t i = 0; i < w; ++i) {
      meet[i] |= row[i];
      holds[i] &= row[i];
    }
  }
  for (int n = v.p - 1; n >= 0; --n) {  // children first
    const int i = v.aBySize[n];
    const int up = slotOf(parts, layout1.splitParent[i], v.p);
    if (up == v.p) continue;
    Word const* meet = ws.meet.data() + parts.local1[i] * w;
    Word const* holds = ws.contain.data() + parts.local1[i] * w;
    Word* upMeet = ws.meet.data() + up * w;
    Word* upHolds = ws.contain.data() + up * w;
    for (std::size_t b = 0; b < w; ++b) {
      upMeet[b] |= meet[b];
      upHolds[b] &= holds[b];
    }
  }
}

// Children of each slot: splits as their local index x, items l as ~l.
void listChildren(TreeParts const& parts, SplitLayout const& layout1, int nTip,
                  PartView const& v, ConflictWorkspace& ws) {
  ws.childStart.assign(v.p + 2, 0);
  for (int n = 0; n < v.p; ++n)
    ++ws.childStart[slotOf(parts, layout1.splitParent[v.aBySize[n]], v.p) + 1];
  for (int l = 0; l < v.nLeaves; ++l)
    ++ws.childStart[slotOf(parts, parentIn(layout1, v.leaves[l], nTip), v.p) + 1];
  for (int s = 0; s <= v.p; ++s) ws.childStart[s + 1] += ws.childStart[s];
  ws.children.resize(ws.childStart[v.p + 1]);
  ws.fill.assign(ws.childStart.begin(), ws.childStart.end() - 1);
  for (int n = 0; n < v.p; ++n) {
    const int i = v.aBySize[n];
    ws.children[ws.fill[slotOf(parts, layout1.splitParent[i], v.p)]++] = parts.local1[i];
  }
  for (int l = 0; l < v.nLeaves; ++l)
    ws.children[ws.fill[slotOf(parts, parentIn(layout1, v.leaves[l], nTip), v.p)]++] = ~l;
}

Word const* meetOf(ConflictWorkspace const& ws, int child, std::size_t w) {
  if (child >= 0) return ws.meet.data() + child * w;
  const int chain = ws.leafAncestor[~child];
  return chain >= 0 ? ws.chain.data() + chain * w : nullptr;
}

// outside(x) for the split children of slot s, from outside(s) and the
// meets of the other children (suffix unions, and a running prefix).
void spreadOutside(int s, PartView const& v, ConflictWorkspace& ws) {
  const std::size_t w = v.words;
  const int begin = ws.childStart[s], end = ws.childStart[s + 1];
  bool splitChild = false;
  for (int c = begin; c < end && !splitChild; ++c) splitChild = ws.children[c] >= 0;
  if (!splitChild) return;
  const std::size_t n = end - begin;
  ws.suffix.assign((n + 1) * w, 0);
  for (std::size_t c = n; c-- > 0;) {
    Word* row = ws.suffix.data() + c * w;
    Word const* next = row + w;
    Word const* meet = meetOf(ws, ws.children[begin + c], w);
    for (std::size_t i = 0; i < w; ++i) row[i] = next[i] | (meet ? meet[i] : 0);
  }
  Word const* above = s == v.p ? nullptr : ws.outside.data() + s * w;
  ws.prefix.assign(w, 0);
  for (std::size_t c = 0; c < n; ++c) {
    const int child = ws.children[begin + c];
    if (child >= 0) {
      Word* out = ws.outside.data() + child * w;
      Word const* after = ws.suffix.data() + (c + 1) * w;
      for (std::size_t i = 0; i < w; ++i)
        out[i] = (above ? above[i] : 0) | ws.prefix[i] | after[i];
    }
    Word const* meet = meetOf(ws, child, w);
    if (meet) {
      for (std::size_t i = 0; i < w; ++i) ws.prefix[i] |= meet[i];
    }
  }
}

template <bool Hardware>
PALVETRA_ALWAYS_INLINE void crossingRows(TreeParts const& parts, int k, Tree const& tree1,
                                         SplitLayout const& layout1, Tree const& tree2,
                                         SplitLayout const& layout2, Word* rows) {
  const int p = parts.aStart[k + 1] - parts.aStart[k];
  const int q = parts.bStart[k + 1] - parts.bStart[k];
  const std::size_t w = wordsFor64(q);
  const int nWords = tree1.nWords;
  int const* a = parts.aSplits.data() + parts.aStart[k];
  int const* b = parts.bSplits.data() + parts.bStart[k];
  for (int x = 0; x < p; ++x) {
    Word const* bitsA = tree1.splits[a[x]].bits.data();
    const int sizeA = layout1.size[a[x]];
    Word* row = rows + x * w;
    for (int y = 0; y < q; ++y) {
      Word const* bitsB = tree2.splits[b[y]].bits.data();
      int shared = 0;
      for (int i = 0; i < nWords; ++i)
        shared += platform::bit_count<Hardware>(bitsA[i] & bitsB[i]);
      if (shared > 0 && shared < sizeA && shared < layout2.size[b[y]])
        row[y / 64] |= Word{1} << (y % 64);
    }
  }
}

PALVETRA_POPCNT_TARGET void crossingRowsHardware(TreeParts const& parts, int k,
                                                 Tree const& tree1, SplitLayout const& layout1,
                                                 Tree const& tree2, SplitLayout const& layout2,
                                                 Word* rows) {
  crossingRows<true>(parts, k, tree1, layout1, tree2, layout2, rows);
}

void crossingRowsPortable(TreeParts const& parts, int k, Tree const& tree1,
                          SplitLayout const& layout1, Tree const& tree2,
                          SplitLayout const& layout2, Word* rows) {
  crossingRows<false>(parts, k, tree1, layout1, tree2, layout2, rows);
}

}  // namespace

void nestedConflicts(TreeParts const& parts, int k, SplitLayout const& layout1,
                     SplitLayout const& layout2, int nTip, ConflictWorkspace& ws,
                     std::vector<Word>& rows) {
  const PartView v = viewOf(parts, k);
  chainRows(parts, layout2, v, ws.chain);
  meetAndHold(parts, layout1, layout2, nTip, v, ws);
  listChildren(parts, layout1, nTip, v, ws);
  const std::size_t w = v.words;
  ws.outside.assign(v.p * w, 0);
  spreadOutside(v.p, v, ws);
  for (int n = 0; n < v.p; ++n) spreadOutside(parts.local1[v.aBySize[n]], v, ws);
  rows.resize(v.p * w);
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = ws.meet[i] & ws.outside[i] & ~ws.contain[i];
}

void pairwiseConflicts(TreeParts const& parts, int k, Tree const& tree1,
                       SplitLayout const& layout1, Tree const& tree2,
                       SplitLayout const& layout2, std::vector<Word>& rows) {
  const int p = parts.aStart[k + 1] - parts.aStart[k];
  const int q = parts.bStart[k + 1] - parts.bStart[k];
  rows.assign(static_cast<std::size_t>(p) * wordsFor64(q), 0);
  if (platform::has_popcnt)
    crossingRowsHardware(parts, k, tree1, layout1, tree2, layout2, rows.data());
  else
    crossingRowsPortable(parts, k, tree1, layout1, tree2, layout2, rows.data());
}

}  // namespace bhv
