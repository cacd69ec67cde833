// Splits are placed largest first: when a split comes, every split holding
// it has been placed, and the smallest of them is the one that last claimed
// its tips. A split whose tips were last claimed by different splits
// crosses one of them.
#include "bhv/split_layout.h"
#include "platform/bit_count.h"

#include <algorithm>
#include <cstddef>

namespace bhv {

namespace {

std::uint64_t digestOf(SplitBits const& bits) {
  std::uint64_t h = 0x9e3779b97f4a7c15u;
  for (Word w : bits) {
    h ^= w;
    h *= 0xff51afd7ed558ccdu;
    h ^= h >> 33;
  }
  return h;
}

// Counting sort by tip count, largest first, ties in index order.
void sortBySize(SplitLayout& layout, int nTip, std::vector<int>& count) {
  const int s = static_cast<int>(layout.size.size());
  count.assign(nTip + 2, 0);
  for (int i = 0; i < s; ++i) ++count[nTip - layout.size[i] + 1];
  for (int k = 1; k <= nTip + 1; ++k) count[k] += count[k - 1];
  layout.bySize.resize(s);
  for (int i = 0; i < s; ++i) layout.bySize[count[nTip - layout.size[i]]++] = i;
}

// Parents of the splits and tips; false as soon as two splits cross or one
// is given twice.
bool placeSplits(Tree const& tree, SplitLayout& layout, std::vector<int>& owner) {
  owner.assign(tree.nTip, -1);
  layout.splitParent.assign(tree.splits.size(), -1);
  for (int i : layout.bySize) {
    if (layout.size[i] == 0) continue;
    Word const* bits = tree.splits[i].bits.data();
    int parent = -2;
    for (int w = 0; w < tree.nWords; ++w) {
      for (Word word = bits[w]; word; word &= word - 1) {
        const int tip = 64 * w + __builtin_ctzll(word);
        if (parent == -2) parent = owner[tip];
        if (owner[tip] != parent) return false;
        owner[tip] = i;
      }
    }
    if (parent >= 0 && layout.size[parent] == layout.size[i]) return false;
    layout.splitParent[i] = parent;
  }
  layout.tipParent.assign(owner.begin(), owner.end());
  return true;
}

void listChildren(Tree const& tree, SplitLayout& layout) {
  const int s = static_cast<int>(tree.splits.size());
  auto slot = [s](int parent) { return parent < 0 ? s : parent; };
  layout.childStart.assign(s + 2, 0);
  for (int j = 1; j < tree.nTip; ++j) ++layout.childStart[slot(layout.tipParent[j]) + 1];
  for (int i = 0; i < s; ++i) ++layout.childStart[slot(layout.splitParent[i]) + 1];
  for (int k = 0; k <= s; ++k) layout.childStart[k + 1] += layout.childStart[k];
  layout.children.resize(layout.childStart[s + 1]);
  std::vector<int>& next = layout.slots;  // scratch until the table is built
  next.assign(layout.childStart.begin(), layout.childStart.end() - 1);
  for (int j = 1; j < tree.nTip; ++j) layout.children[next[slot(layout.tipParent[j])]++] = j;
  for (int i = 0; i < s; ++i)
    layout.children[next[slot(layout.splitParent[i])]++] = tree.nTip + i;
}

void fillSlots(SplitLayout& layout) {
  const std::size_t s = layout.digest.size();
  std::size_t capacity = 16;
  while (capacity < 2 * s) capacity *= 2;
  const std::size_t mask = capacity - 1;
  layout.slots.assign(capacity, -1);
  for (std::size_t j = 0; j < s; ++j) {
    std::size_t h = layout.digest[j] & mask;
    while (layout.slots[h] >= 0) h = (h + 1) & mask;
    layout.slots[h] = static_cast<int>(j);
  }
}

}  // namespace

void layOutSplits(Tree const& tree, SplitLayout& layout, std::vector<int>& owner) {
  const int s = static_cast<int>(tree.splits.size());
  layout.size.resize(s);
  layout.digest.resize(s);
  layout.words.resize(static_cast<std::size_t>(s) * tree.nWords);
  for (int i = 0; i < s; ++i) {
    SplitBits const& bits = tree.splits[i].bits;
    std::copy(bits.begin(), bits.end(), layout.words.begin() + static_cast<std::size_t>(i) * tree.nWords);
    layout.size[i] = platform::split_bit_count(bits.data(), tree.nWords);
    layout.digest[i] = digestOf(bits);
  }
  sortBySize(layout, tree.nTip, owner);
  layout.hasEmpty = s > 0 && layout.size[layout.bySize.back()] == 0;
  layout.nested = placeSplits(tree, layout, owner);
  if (layout.nested) listChildren(tree, layout);
  fillSlots(layout);
}

}  // namespace bhv
