// The splits of one tree as nested clusters. A split is stored by its side
// away from tip 1; in a tree any two such sides are nested or disjoint, so
// every tip and split has a smallest split holding it, and the splits form
// a rooted hierarchy over the tips. A tree is laid out once and then paired
// with any number of others.
#ifndef PALVETRA_BHV_SPLIT_LAYOUT_H
#define PALVETRA_BHV_SPLIT_LAYOUT_H

#include "bhv/bhv_tree.h"

#include <cstdint>
#include <vector>

namespace bhv {

struct SplitLayout {
  std::vector<int> size;             // tips on each split's side away from tip 1
  std::vector<int> bySize;           // split indices, largest first, ties by index
  std::vector<std::uint64_t> digest; // of each split's words
  std::vector<Word> words;           // the splits' words one after another
  // Only when `nested`: the smallest split holding split i / tip j (its
  // parent in the hierarchy), or -1 for none. Splits without tips have -1.
  std::vector<int> splitParent;
  std::vector<int> tipParent;
  // Only when `nested`: the children of split i, and of the root as
  // i = number of splits, in children[childStart[i] .. childStart[i + 1]),
  // tips j as j and splits i as nTip + i.
  std::vector<int> childStart, children;
  // Any two splits are nested or disjoint and no split is given twice:
  // false for a set of crossing splits, which is not a tree.
  bool nested = false;
  bool hasEmpty = false;  // a split without tips on its side away from tip 1
  // The splits by digest, open addressing over a power-of-two table (-1:
  // empty); equal splits lie along a probe run in split order.
  std::vector<int> slots;
};

// Fills `layout` for `tree`, reusing its storage; `owner` is scratch.
void layOutSplits(Tree const& tree, SplitLayout& layout, std::vector<int>& owner);

}  // namespace bhv

#endif
