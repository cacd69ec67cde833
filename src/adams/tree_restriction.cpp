#include "adams/tree_restriction.h"

#include <algorithm>

namespace adams {

namespace {

// Appends built node c as the last child of built node p.
inline void appendChild(RestrictionWork& work, int p, int c) {
  if (work.lastChild[p] < 0)
    work.firstChild[p] = c;
  else
    work.nextSibling[work.lastChild[p]] = c;
  work.lastChild[p] = c;
}

// Builds the restricted tree from the tips in depth-first order and the
// depths of the neighbours' last common ancestors: two neighbour pairs share
// their ancestor exactly when no shallower ancestor separates them. The
// spine holds the inner nodes whose right side is still open, shallowest at
// the bottom. Returns the built root.
int buildRestricted(AdamsTreeIndex const& index, int s, RestrictionWork& work) {
  const std::size_t nodes = 2 * static_cast<std::size_t>(s);
  work.firstChild.assign(nodes, -1);
  work.lastChild.assign(nodes, -1);
  work.nextSibling.assign(nodes, -1);
  work.depth.clear();
  work.spine.clear();
  auto const depthOf = [&](int v) { return work.depth[v - s]; };
  for (int q = 0; q + 1 < s; ++q) {
    const int d = index.lcaDepth(work.rank[q], work.rank[q + 1]);
    int finished = q;  // the subtree that ends with tip q
    while (!work.spine.empty() && depthOf(work.spine.back()) > d) {
      appendChild(work, work.spine.back(), finished);
      finished = work.spine.back();
      work.spine.pop_back();
    }
    if (!work.spine.empty() && depthOf(work.spine.back()) == d) {
      appendChild(work, work.spine.back(), finished);
    } else {
      int x = s + static_cast<int>(work.depth.size());
      work.depth.push_back(d);
      appendChild(work, x, finished);
      work.spine.push_back(x);
    }
  }
  int finished = s - 1;
  while (!work.spine.empty()) {
    appendChild(work, work.spine.back(), finished);
    finished = work.spine.back();
    work.spine.pop_back();
  }
  return finished;
}

}  // namespace

void restrictTree(AdamsTreeIndex const& index, int const* list,
                  int const* reference, int s, int* pathIndex, int* sideRoot,
                  int* heavyChild, int* order, RestrictionWork& work) {
  work.rank.resize(s);
  for (int q = 0; q < s; ++q) work.rank[q] = index.tipRank[list[q]];
  const int root = buildRestricted(index, s, work);

  // Preorder positions, children in the tree's order.
  auto& label = work.label;
  auto& end = work.end;
  label.resize(2 * static_cast<std::size_t>(s));
  end.resize(2 * static_cast<std::size_t>(s));
  // Built nodes to place; -p - 1 marks the way up from position p.
  auto& walk = work.walk;
  walk.resize(2 * static_cast<std::size_t>(s) + 1);
  int depth = 0;
  walk[depth++] = root;
  int size = 0;
  while (depth > 0) {
    int v = walk[--depth];
    if (v < 0) {  // all descendants of position -v - 1 are placed
      end[-v - 1] = size;
      continue;
    }
    int p = size++;
    label[p] = v < s ? list[v] : 0;
    end[p] = p + 1;
    if (v < s) continue;
    walk[depth++] = -p - 1;
    // Children go on the stack last first, so the first is placed first.
    int from = depth;
    for (int c = work.firstChild[v]; c >= 0; c = work.nextSibling[c]) walk[depth++] = c;
    std::reverse(walk.begin() + from, walk.begin() + depth);
  }

  auto& tips = work.tipCount;
  tips.assign(size, 0);
  for (int p = size - 1; p >= 0; --p) {
    if (label[p] > 0) tips[p] = 1;
    for (int c = p + 1; c < end[p]; c = end[c]) tips[p] += tips[c];
  }

  // Heavy path: the child with most tips, the first one on ties.
  auto& path = work.path;
  path.clear();
  for (int p = 0;;) {
    path.push_back(p);
    if (label[p] > 0) break;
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
        if (label[q] > 0) {
          pathIndex[label[q]] = j + 1;
          sideRoot[label[q]] = c;
        }
      }
    }
  }
  int pathTip = label[path[m - 1]];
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
