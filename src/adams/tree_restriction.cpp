#include "adams/tree_restriction.h"

#include <algorithm>
#include <utility>

namespace adams {

namespace {

// Below this many keys an insertion sort beats clearing 256 buckets per
// pass; both give the same ascending order.
constexpr int kSmallSort = 48;

// Sorts tour positions ascending: LSD radix sort on 8-bit digits, as many
// passes as the tour length has bytes.
void sortTourPositions(std::vector<int>& keys, std::vector<int>& spare,
                       std::vector<int>& bucket, int tourLength) {
  const int count = static_cast<int>(keys.size());
  if (count < kSmallSort) {
    for (int i = 1; i < count; ++i) {
      int key = keys[i];
      int j = i;
      for (; j > 0 && keys[j - 1] > key; --j) keys[j] = keys[j - 1];
      keys[j] = key;
    }
    return;
  }
  spare.resize(keys.size());
  bucket.resize(257);
  for (int shift = 0;; shift += 8) {
    std::fill(bucket.begin(), bucket.end(), 0);
    for (int key : keys) ++bucket[((key >> shift) & 255) + 1];
    for (int b = 1; b <= 256; ++b) bucket[b] += bucket[b - 1];
    for (int key : keys) spare[bucket[(key >> shift) & 255]++] = key;
    keys.swap(spare);
    if ((tourLength >> (shift + 8)) == 0) break;
  }
}

}  // namespace

void restrictTree(AdamsTreeIndex const& index, int const* list,
                  int const* reference, int s, int* pathIndex, int* sideRoot,
                  int* heavyChild, int* order, RestrictionWork& work) {
  // The tips and the last common ancestors of neighbours in depth-first
  // order are exactly the nodes of the restricted tree.
  auto& keys = work.sortKeys;
  keys.clear();
  for (int q = 0; q < s; ++q) keys.push_back(index.first[index.leafNode[list[q]]]);
  for (int q = 1; q < s; ++q) {
    int u = index.leafNode[list[q - 1]];
    int v = index.leafNode[list[q]];
    keys.push_back(index.first[index.lca(u, v)]);
  }
  sortTourPositions(keys, work.sortSpare, work.bucket, index.tourLength);
  auto& nodes = work.nodes;
  nodes.clear();
  for (std::size_t q = 0; q < keys.size(); ++q)
    if (q == 0 || keys[q] != keys[q - 1]) nodes.push_back(index.tour[keys[q]]);
  const int size = static_cast<int>(nodes.size());

  // Subtree extents: a position's descendants follow it in preorder up to
  // the first position its tree node does not contain.
  auto& end = work.end;
  auto& stack = work.stack;
  end.assign(size, size);
  stack.clear();
  for (int p = 0; p < size; ++p) {
    while (!stack.empty() && !index.contains(nodes[stack.back()], nodes[p])) {
      end[stack.back()] = p;
      stack.pop_back();
    }
    stack.push_back(p);
  }

  auto& tips = work.tipCount;
  tips.assign(size, 0);
  for (int p = size - 1; p >= 0; --p) {
    if (index.label[nodes[p]] > 0) tips[p] = 1;
    for (int c = p + 1; c < end[p]; c = end[c]) tips[p] += tips[c];
  }

  // Heavy path: the child with most tips, the first one on ties.
  auto& path = work.path;
  path.clear();
  for (int p = 0;;) {
    path.push_back(p);
    if (index.label[nodes[p]] > 0) break;
    int best = p + 1;
    for (int c = end[p + 1]; c < end[p]; c = end[c])
      if (tips[c] > tips[best]) best = c;
    p = best;
  }
  const int m = static_cast<int>(path.size());
  std::fill(heavyChild, heavyChild + s, -1);
  for (int t = 1; t < m; ++t) heavyChild[t] = path[t];
  for (int j = 0; j + 1 < m; ++j) {
    int pj = path[j];
    for (int c = pj + 1; c < end[pj]; c = end[c]) {
      if (c == path[j + 1]) continue;
      for (int q = c; q < end[c]; ++q) {
        int tip = index.label[nodes[q]];
        if (tip > 0) {
          pathIndex[tip] = j + 1;
          sideRoot[tip] = c;
        }
      }
    }
  }
  int pathTip = index.label[nodes[path[m - 1]]];
  pathIndex[pathTip] = m;
  sideRoot[pathTip] = path[m - 1];

  // Counting sort by path index; filling each bucket from its end while
  // scanning the reference reverses the reference order within it.
  auto& bucket = work.bucket;
  bucket.assign(static_cast<std::size_t>(m) + 2, 0);
  for (int q = 0; q < s; ++q) ++bucket[pathIndex[reference[q]]];
  for (int t = 1; t <= m; ++t) bucket[t] += bucket[t - 1];
  for (int q = 0; q < s; ++q) order[--bucket[pathIndex[reference[q]]]] = reference[q];
}

}  // namespace adams
