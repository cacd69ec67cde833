// In nested trees the part of a split is found from its parent: the nearest
// common split above it; a part's items are the children of its top and of
// its splits. Crossing split sets (not trees, but a distance is still asked
// of them) fall back to subset tests against the common splits. Apart from
// matching, the work of a pair is that of the splits without partner.
#include "bhv/tree_parts.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace bhv {

namespace {

bool sameWords(Word const* x, Word const* y, int n) {
  for (int w = 0; w < n; ++w) {
    if (x[w] != y[w]) return false;
  }
  return true;
}

// Looks each split of tree 1 up in tree 2's table of digests.
void matchCommonSplits(Tree const& tree1, SplitLayout const& layout1,
                       Tree const& tree2, SplitLayout const& layout2, TreeParts& parts) {
  const int s1 = static_cast<int>(tree1.splits.size());
  const int s2 = static_cast<int>(tree2.splits.size());
  parts.partner1.assign(s1, -1);
  parts.partner2.assign(s2, -1);
  if (s1 == 0 || s2 == 0) return;
  std::vector<int> const& slots = layout2.slots;
  const std::size_t mask = slots.size() - 1;
  const int n = tree1.nWords;
  for (int i = 0; i < s1; ++i) {
    const std::uint64_t key = layout1.digest[i];
    for (std::size_t h = key & mask; slots[h] >= 0; h = (h + 1) & mask) {
      const int j = slots[h];
      if (parts.partner2[j] < 0 && layout2.digest[j] == key &&
          sameWords(layout2.words.data() + static_cast<std::size_t>(j) * n,
                    layout1.words.data() + static_cast<std::size_t>(i) * n, n)) {
        parts.partner1[i] = j;
        parts.partner2[j] = i;
        break;
      }
    }
  }
}

// The key of a split's part: the tree-1 index of the common split whose
// part it lies in, or -1 for part 0. Parents come before their children in
// bySize, so a parent's key is known when its children need it.
void nestedKeys(SplitLayout const& layout1, SplitLayout const& layout2, TreeParts& parts) {
  for (int i : layout1.bySize) {
    if (parts.partner1[i] >= 0) continue;
    const int parent = layout1.splitParent[i];
    parts.key1[i] = parent < 0 ? -1
                    : parts.partner1[parent] >= 0 ? parent
                                                  : parts.key1[parent];
  }
  for (int j : layout2.bySize) {
    if (parts.partner2[j] >= 0) continue;
    const int parent = layout2.splitParent[j];
    parts.key2[j] = parent < 0 ? -1
                    : parts.partner2[parent] >= 0 ? parts.partner2[parent]
                                                  : parts.key2[parent];
  }
  if (!layout1.hasEmpty && !layout2.hasEmpty) return;
  // A split without tips lies in every split; it is put with the smallest
  // common split that has tips.
  int smallest = -1;
  for (std::size_t i = 0; i < layout1.size.size(); ++i) {
    if (parts.partner1[i] < 0 || layout1.size[i] == 0) continue;
    if (smallest < 0 || layout1.size[i] < layout1.size[smallest]) smallest = static_cast<int>(i);
  }
  for (int i : parts.listA) {
    if (layout1.size[i] == 0) parts.key1[i] = smallest;
  }
  for (int j : parts.listB) {
    if (layout2.size[j] == 0) parts.key2[j] = smallest;
  }
}

bool subset(SplitBits const& x, SplitBits const& y) {
  for (std::size_t w = 0; w < x.size(); ++w) {
    if (x[w] & ~y[w]) return false;
  }
  return true;
}

// The smallest common split holding each split, by subset tests over the
// common splits in order of size (ties in tree-1 order).
void crossingKeys(Tree const& tree1, SplitLayout const& layout1, Tree const& tree2,
                  SplitLayout const& layout2, TreeParts& parts) {
  std::vector<int>& common = parts.commonBySize;
  common.clear();
  for (auto it = layout1.bySize.rbegin(); it != layout1.bySize.rend(); ++it) {
    if (parts.partner1[*it] >= 0) common.push_back(*it);
  }
  // bySize is largest first with ties in index order; reversed, ties run
  // backwards, so each run of equal sizes is put back in index order
  for (std::size_t g = 0; g < common.size();) {
    std::size_t h = g;
    while (h < common.size() && layout1.size[common[h]] == layout1.size[common[g]]) ++h;
    std::reverse(common.begin() + g, common.begin() + h);
    g = h;
  }
  auto keyOf = [&](SplitBits const& bits, int size) {
    auto it = std::upper_bound(common.begin(), common.end(), size,
                               [&](int tips, int k) { return tips < layout1.size[k]; });
    for (; it != common.end(); ++it) {
      if (subset(bits, tree1.splits[*it].bits)) return *it;
    }
    return -1;
  };
  for (int i : parts.listA) parts.key1[i] = keyOf(tree1.splits[i].bits, layout1.size[i]);
  for (int j : parts.listB) parts.key2[j] = keyOf(tree2.splits[j].bits, layout2.size[j]);
}

// Parts are numbered as their splits are met, tree 1's first; part 0 is
// the one under no common split. Without common splits, or with every
// split of one tree common, there is only part 0.
void numberParts(TreeParts& parts, bool single) {
  if (parts.stamp == INT_MAX) {
    std::fill(parts.partStamp.begin(), parts.partStamp.end(), 0);
    parts.stamp = 0;
  }
  ++parts.stamp;
  parts.count = 1;
  parts.partTop.assign(1, -1);
  auto partOf = [&](int key) {
    if (single || key < 0) return 0;
    if (parts.partStamp[key] != parts.stamp) {
      parts.partStamp[key] = parts.stamp;
      parts.partOfKey[key] = parts.count++;
      parts.partTop.push_back(key);
    }
    return parts.partOfKey[key];
  };
  for (int i : parts.listA) parts.part1[i] = partOf(parts.key1[i]);
  for (int j : parts.listB) parts.part2[j] = partOf(parts.key2[j]);
}

// Counting sort of the splits without partner into per-part lists, in tree
// order and largest first; local[i] is split i's place in its part.
void listByPart(std::vector<int> const& list, std::vector<int> const& part,
                std::vector<int> const& bySize, std::vector<int> const& partner, int count,
                std::vector<int>& start, std::vector<int>& inOrder,
                std::vector<int>& largestFirst, std::vector<int>& local,
                std::vector<int>& fill) {
  start.assign(count + 1, 0);
  for (int i : list) ++start[part[i] + 1];
  for (int k = 0; k < count; ++k) start[k + 1] += start[k];
  inOrder.resize(list.size());
  largestFirst.resize(list.size());
  fill.assign(start.begin(), start.end() - 1);
  for (int i : list) {
    const int k = part[i];
    local[i] = fill[k] - start[k];
    inOrder[fill[k]++] = i;
  }
  fill.assign(start.begin(), start.end() - 1);
  for (int i : bySize) {
    if (partner[i] < 0) largestFirst[fill[part[i]]++] = i;
  }
}

// The tips and common splits right below each part's top: the children of
// the top and of the part's own splits that are not splits of the part.
void listLeaves(SplitLayout const& layout1, int nTip, TreeParts& parts) {
  const int s1 = static_cast<int>(layout1.size.size());
  parts.leafStart.assign(parts.count + 1, 0);
  parts.leafNodes.clear();
  auto addChildren = [&](int slot) {
    for (int c = layout1.childStart[slot]; c < layout1.childStart[slot + 1]; ++c) {
      const int node = layout1.children[c];
      if (node < nTip) {
        parts.leafNodes.push_back(node);
        continue;
      }
      const int i = node - nTip;
      if (parts.partner1[i] >= 0 && layout1.size[i] > 0) parts.leafNodes.push_back(node);
    }
  };
  for (int k = 0; k < parts.count; ++k) {
    parts.leafStart[k] = static_cast<int>(parts.leafNodes.size());
    const int top = parts.partTop[k];
    addChildren(top < 0 ? s1 : top);
    for (int a = parts.aStart[k]; a < parts.aStart[k + 1]; ++a) addChildren(parts.aSplits[a]);
  }
  parts.leafStart[parts.count] = static_cast<int>(parts.leafNodes.size());
}

void listUnmatched(std::vector<int> const& partner, std::vector<int>& list) {
  list.clear();
  for (std::size_t i = 0; i < partner.size(); ++i) {
    if (partner[i] < 0) list.push_back(static_cast<int>(i));
  }
}

}  // namespace

void cutIntoParts(Tree const& tree1, SplitLayout const& layout1, Tree const& tree2,
                  SplitLayout const& layout2, TreeParts& parts) {
  matchCommonSplits(tree1, layout1, tree2, layout2, parts);
  listUnmatched(parts.partner1, parts.listA);
  listUnmatched(parts.partner2, parts.listB);
  const std::size_t s1 = tree1.splits.size(), s2 = tree2.splits.size();
  for (std::vector<int>* v : {&parts.key1, &parts.part1, &parts.local1}) v->resize(s1);
  for (std::vector<int>* v : {&parts.key2, &parts.part2, &parts.local2}) v->resize(s2);
  parts.partOfKey.resize(s1);
  parts.partStamp.resize(s1, 0);
  const std::size_t nCommon = s1 - parts.listA.size();
  const bool single = nCommon == 0 || parts.listA.empty() || parts.listB.empty();
  parts.nested = layout1.nested && layout2.nested;
  if (!single) {
    if (parts.nested)
      nestedKeys(layout1, layout2, parts);
    else
      crossingKeys(tree1, layout1, tree2, layout2, parts);
  }
  numberParts(parts, single);
  listByPart(parts.listA, parts.part1, layout1.bySize, parts.partner1, parts.count,
             parts.aStart, parts.aSplits, parts.aBySize, parts.local1, parts.fill);
  listByPart(parts.listB, parts.part2, layout2.bySize, parts.partner2, parts.count,
             parts.bStart, parts.bSplits, parts.bBySize, parts.local2, parts.fill);
  const bool conflicts = !parts.listA.empty() && !parts.listB.empty();
  if (parts.nested && conflicts) listLeaves(layout1, tree1.nTip, parts);
}

}  // namespace bhv
