// In nested trees the part of a split is found from its parent: the nearest
// common split above it. Crossing split sets (not trees, but a distance is
// still asked of them) fall back to subset tests against the common splits.
#include "bhv/tree_parts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace bhv {

namespace {

// Open addressing over tree 2's digests; equal splits keep tree 2's order
// along their probe run, so the first one not yet taken is found first.
void matchCommonSplits(Tree const& tree1, SplitLayout const& layout1,
                       Tree const& tree2, SplitLayout const& layout2, TreeParts& parts) {
  const int s1 = static_cast<int>(tree1.splits.size());
  const int s2 = static_cast<int>(tree2.splits.size());
  parts.partner1.assign(s1, -1);
  parts.partner2.assign(s2, -1);
  if (s1 == 0 || s2 == 0) return;
  std::size_t capacity = 16;
  while (capacity < 2 * static_cast<std::size_t>(s2)) capacity *= 2;
  const std::size_t mask = capacity - 1;
  parts.slots.assign(capacity, -1);
  for (int j = 0; j < s2; ++j) {
    std::size_t h = layout2.digest[j] & mask;
    while (parts.slots[h] >= 0) h = (h + 1) & mask;
    parts.slots[h] = j;
  }
  for (int i = 0; i < s1; ++i) {
    const std::uint64_t key = layout1.digest[i];
    for (std::size_t h = key & mask; parts.slots[h] >= 0; h = (h + 1) & mask) {
      const int j = parts.slots[h];
      if (parts.partner2[j] < 0 && layout2.digest[j] == key &&
          tree2.splits[j].bits == tree1.splits[i].bits) {
        parts.partner1[i] = j;
        parts.partner2[j] = i;
        break;
      }
    }
  }
}

// The key of a split's part: the tree-1 index of the common split whose
// part it lies in, or -1 for part 0.
void nestedKeys(SplitLayout const& layout1, SplitLayout const& layout2,
                TreeParts& parts) {
  parts.key1.assign(layout1.size.size(), -1);
  for (int i : layout1.bySize) {  // a parent before its children
    const int parent = layout1.splitParent[i];
    if (parent >= 0)
      parts.key1[i] = parts.partner1[parent] >= 0 ? parent : parts.key1[parent];
  }
  parts.key2.assign(layout2.size.size(), -1);
  for (int j : layout2.bySize) {
    const int parent = layout2.splitParent[j];
    if (parent >= 0)
      parts.key2[j] = parts.partner2[parent] >= 0 ? parts.partner2[parent] : parts.key2[parent];
  }
  // A split without tips lies in every split; it is put with the smallest
  // common split that has tips.
  int smallest = -1;
  for (std::size_t i = 0; i < layout1.size.size(); ++i) {
    if (parts.partner1[i] < 0 || layout1.size[i] == 0) continue;
    if (smallest < 0 || layout1.size[i] < layout1.size[smallest]) smallest = static_cast<int>(i);
  }
  for (std::size_t i = 0; i < layout1.size.size(); ++i) {
    if (layout1.size[i] == 0) parts.key1[i] = smallest;
  }
  for (std::size_t j = 0; j < layout2.size.size(); ++j) {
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
  parts.key1.assign(tree1.splits.size(), -1);
  for (std::size_t i = 0; i < tree1.splits.size(); ++i) {
    if (parts.partner1[i] < 0) parts.key1[i] = keyOf(tree1.splits[i].bits, layout1.size[i]);
  }
  parts.key2.assign(tree2.splits.size(), -1);
  for (std::size_t j = 0; j < tree2.splits.size(); ++j) {
    if (parts.partner2[j] < 0) parts.key2[j] = keyOf(tree2.splits[j].bits, layout2.size[j]);
  }
}

// Parts are numbered as their splits are met, tree 1's first; part 0 is
// the one under no common split. Without common splits, or with every
// split of one tree common, there is only part 0.
void numberParts(TreeParts& parts, int nCommon) {
  const int s1 = static_cast<int>(parts.partner1.size());
  const int s2 = static_cast<int>(parts.partner2.size());
  const bool single = nCommon == 0 || nCommon == s1 || nCommon == s2;
  parts.partOfKey.assign(s1, -1);
  parts.count = 1;
  auto partOf = [&](int key) {
    if (single || key < 0) return 0;
    if (parts.partOfKey[key] < 0) parts.partOfKey[key] = parts.count++;
    return parts.partOfKey[key];
  };
  parts.part1.assign(s1, -1);
  parts.part2.assign(s2, -1);
  for (int i = 0; i < s1; ++i) {
    if (parts.partner1[i] < 0) parts.part1[i] = partOf(parts.key1[i]);
  }
  for (int j = 0; j < s2; ++j) {
    if (parts.partner2[j] < 0) parts.part2[j] = partOf(parts.key2[j]);
  }
}

// Counting sort of the splits with a part into per-part lists, in tree
// order and largest first; local[i] is split i's place in its part.
void listByPart(std::vector<int> const& part, std::vector<int> const& bySize, int count,
                std::vector<int>& start, std::vector<int>& inOrder,
                std::vector<int>& largestFirst, std::vector<int>& local,
                std::vector<int>& fill) {
  start.assign(count + 1, 0);
  for (int k : part) {
    if (k >= 0) ++start[k + 1];
  }
  for (int k = 0; k < count; ++k) start[k + 1] += start[k];
  inOrder.resize(start[count]);
  largestFirst.resize(start[count]);
  local.assign(part.size(), -1);
  fill.assign(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < part.size(); ++i) {
    const int k = part[i];
    if (k < 0) continue;
    local[i] = fill[k] - start[k];
    inOrder[fill[k]++] = static_cast<int>(i);
  }
  fill.assign(start.begin(), start.end() - 1);
  for (int i : bySize) {
    if (part[i] >= 0) largestFirst[fill[part[i]]++] = i;
  }
}

// The tips and common splits right below each part's top, from tree 1.
void listLeaves(SplitLayout const& layout1, int nTip, TreeParts& parts) {
  auto partBelow = [&](int parent) {
    int key = -1;
    if (parent >= 0) key = parts.partner1[parent] >= 0 ? parent : parts.key1[parent];
    if (key < 0) return 0;
    return parts.partOfKey[key];  // -1: a part without splits of its own
  };
  std::vector<int>& leafPart = parts.fill;
  leafPart.clear();
  for (int t = 1; t < nTip; ++t) leafPart.push_back(partBelow(layout1.tipParent[t]));
  const int s1 = static_cast<int>(layout1.size.size());
  for (int i = 0; i < s1; ++i) {
    const bool leaf = parts.partner1[i] >= 0 && layout1.size[i] > 0;
    leafPart.push_back(leaf ? partBelow(layout1.splitParent[i]) : -1);
  }
  parts.leafStart.assign(parts.count + 1, 0);
  for (int k : leafPart) {
    if (k >= 0) ++parts.leafStart[k + 1];
  }
  for (int k = 0; k < parts.count; ++k) parts.leafStart[k + 1] += parts.leafStart[k];
  parts.leafNodes.resize(parts.leafStart[parts.count]);
  std::vector<int>& next = parts.slots;
  next.assign(parts.leafStart.begin(), parts.leafStart.end() - 1);
  for (std::size_t n = 0; n < leafPart.size(); ++n) {
    const int k = leafPart[n];
    if (k >= 0) parts.leafNodes[next[k]++] = static_cast<int>(n) + 1;  // tips from 1
  }
}

}  // namespace

void cutIntoParts(Tree const& tree1, SplitLayout const& layout1, Tree const& tree2,
                  SplitLayout const& layout2, TreeParts& parts) {
  matchCommonSplits(tree1, layout1, tree2, layout2, parts);
  int nCommon = 0;
  for (int j : parts.partner1) nCommon += j >= 0;
  parts.nested = layout1.nested && layout2.nested;
  if (parts.nested)
    nestedKeys(layout1, layout2, parts);
  else
    crossingKeys(tree1, layout1, tree2, layout2, parts);
  numberParts(parts, nCommon);
  listByPart(parts.part1, layout1.bySize, parts.count, parts.aStart, parts.aSplits,
             parts.aBySize, parts.local1, parts.fill);
  listByPart(parts.part2, layout2.bySize, parts.count, parts.bStart, parts.bSplits,
             parts.bBySize, parts.local2, parts.fill);
  if (parts.nested) listLeaves(layout1, tree1.nTip, parts);
}

}  // namespace bhv
