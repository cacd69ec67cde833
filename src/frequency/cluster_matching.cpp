// A cluster that both trees hold conflicts with no cluster of either, so
// only the clusters one tree lacks can mark or be marked. Where a subtree
// holds only shared clusters in both trees it is one tip for the filter;
// the other shared clusters are contracted. The filter then runs on two
// small trees whose only shared cluster is the root, and its marks map
// back.
#include "frequency/cluster_matching.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace frequency {

namespace {

// Pairs the nodes of A and B that have the same cluster, and finds in A the
// nodes whose subtree holds only clusters of B.
template <typename TreeA, typename TreeB>
void matchClusters(TreeA const& A, TreeB const& B, MatchWorkspace& mws) {
  if (++mws.stamp == 0) {  // the stamps wrapped: start them afresh
    std::fill(mws.stampOfCluster.begin(), mws.stampOfCluster.end(), 0);
    mws.stamp = 1;
  }
  const int bSize = static_cast<int>(B.size());
  for (int w = 0; w < bSize; ++w) {
    const int c = B[w].cluster;
    mws.stampOfCluster[c] = mws.stamp;
    mws.nodeInB[c] = w;
  }
  const int aSize = static_cast<int>(A.size());
  mws.matchA.resize(aSize);
  mws.matchB.assign(bSize, kNone);
  mws.sharedBelowA.assign(aSize, 1);
  // Children before parents: a node's flag is complete when it is reached.
  for (int v = aSize - 1; v >= 0; --v) {
    const int c = A[v].cluster;
    const bool shared = mws.stampOfCluster[c] == mws.stamp;
    mws.matchA[v] = shared ? mws.nodeInB[c] : kNone;
    if (shared) mws.matchB[mws.nodeInB[c]] = v;
    if (!(shared && mws.sharedBelowA[v])) {
      mws.sharedBelowA[v] = 0;
      if (v > 0) mws.sharedBelowA[A[v].parent] = 0;
    }
  }
}

// The same flags for B's nodes.
template <typename Tree>
void markSharedBelowB(Tree const& B, MatchWorkspace& mws) {
  const int bSize = static_cast<int>(B.size());
  mws.sharedBelowB.resize(bSize);
  for (int w = 0; w < bSize; ++w) mws.sharedBelowB[w] = mws.matchB[w] != kNone;
  for (int w = bSize - 1; w > 0; --w)
    if (!mws.sharedBelowB[w]) mws.sharedBelowB[B[w].parent] = 0;
}

// The subtree under A's node v has the same clusters in both trees.
bool settledInBoth(MatchWorkspace const& mws, int v) {
  return mws.sharedBelowA[v] && mws.sharedBelowB[mws.matchA[v]];
}

int addReducedNode(std::vector<ReducedNode>& reduced, int v, int frequency, int parent,
                   int label) {
  reduced.push_back({parent, v, frequency, label});
  return static_cast<int>(reduced.size()) - 1;
}

// A reduction as a renumbered linked tree, for the filter.
void linkReduction(std::vector<ReducedNode> const& from, int tips, LinkedTree& reduced) {
  linkPreorder(reduced, static_cast<int>(from.size()), tips,
               [&](int x) { return from[x].parent; }, [&](int x) { return from[x].label; });
  for (int x = 0; x < reduced.size(); ++x) {
    reduced.nodes[x].refId = from[x].ref;
    reduced.nodes[x].freq = from[x].freq;
  }
}

// Reductions on at most this many tips compare their clusters pair by pair
// as tip sets: a few words each, and no more pairs than tips squared, which
// costs less than the heavy-path filter at these sizes.
constexpr int kPairwiseTips = 4 * 64;

// The tip sets of a reduction's nodes, `words` words each, from its
// preorder: node x holds sets[x * words .. (x + 1) * words).
void clusterSets(std::vector<ReducedNode> const& reduced, int words,
                 std::vector<std::uint64_t>& sets) {
  sets.assign(reduced.size() * words, 0);
  for (std::size_t x = reduced.size(); x-- > 1;) {
    ReducedNode const& node = reduced[x];
    std::uint64_t* own = sets.data() + x * words;
    if (node.label >= 0) own[node.label / 64] |= std::uint64_t{1} << (node.label % 64);
    std::uint64_t* up = sets.data() + static_cast<std::size_t>(node.parent) * words;
    for (int w = 0; w < words; ++w) up[w] |= own[w];
  }
}

// The inner nodes but the root, with their frequencies.
void innerNodes(std::vector<ReducedNode> const& reduced,
                std::vector<std::pair<int, int>>& inner) {
  inner.clear();
  for (std::size_t x = 1; x < reduced.size(); ++x)
    if (reduced[x].label < 0) inner.push_back({reduced[x].freq, static_cast<int>(x)});
}

template <int Words>
bool incompatible(std::uint64_t const* c, std::uint64_t const* d) {
  std::uint64_t both = 0, onlyC = 0, onlyD = 0;
  for (int w = 0; w < Words; ++w) {
    both |= c[w] & d[w];
    onlyC |= c[w] & ~d[w];
    onlyD |= d[w] & ~c[w];
  }
  return both && onlyC && onlyD;
}

void packInner(std::vector<std::pair<int, int>> const& inner,
               std::vector<std::uint64_t> const& sets, int words, PackedClusters& out) {
  out.freq.resize(inner.size());
  out.sets.resize(inner.size() * words);
  for (std::size_t k = 0; k < inner.size(); ++k) {
    out.freq[k] = inner[k].first;
    std::copy_n(sets.data() + static_cast<std::size_t>(inner[k].second) * words, words,
                out.sets.data() + k * words);
  }
}

template <int Words>
int markPairwise(std::vector<ReducedNode> const& from,
                 std::vector<std::uint64_t> const& fromSets, PackedClusters const& against,
                 std::vector<unsigned char>& marks) {
  int unmarked = 0;
  const std::size_t count = against.freq.size();
  const int highest = count ? *std::max_element(against.freq.begin(), against.freq.end()) : 0;
  for (std::size_t x = 1; x < from.size(); ++x) {
    if (from[x].label >= 0) continue;
    // Marks only accumulate: a node marked by an earlier run stays marked.
    if (marks[from[x].ref]) continue;
    std::uint64_t const* c = fromSets.data() + x * Words;
    const int f = from[x].freq;
    bool conflict = false;
    for (std::size_t k = 0; k < count && !conflict && f <= highest; ++k)
      conflict = against.freq[k] >= f &&
                 incompatible<Words>(c, against.sets.data() + k * Words);
    if (conflict)
      marks[from[x].ref] = 1;
    else
      ++unmarked;
  }
  return unmarked;
}

// The filter for small reductions: each inner cluster against the other
// side's inner clusters of at least its frequency.
int markReducedPairwise(std::vector<ReducedNode> const& from,
                        std::vector<std::uint64_t> const& fromSets,
                        std::vector<std::pair<int, int>> const& against,
                        std::vector<std::uint64_t> const& againstSets, int words,
                        PackedClusters& packed, std::vector<unsigned char>& marks) {
  packInner(against, againstSets, words, packed);
  switch (words) {
    case 1: return markPairwise<1>(from, fromSets, packed, marks);
    case 2: return markPairwise<2>(from, fromSets, packed, marks);
    case 3: return markPairwise<3>(from, fromSets, packed, marks);
    default: return markPairwise<4>(from, fromSets, packed, marks);
  }
}

// A tree's reduction, in preorder: a node that tipOf names becomes that tip
// of the reduction, the clusters the other tree lacks stay, the other shared
// ones go. In preorder, a node below a new tip has a parent that is one or
// lies below one.
template <typename Tree, typename TipOf>
void reduce(Tree const& tree, std::vector<int> const& match, TipOf tipOf,
            std::vector<ReducedNode>& reduced, MatchWorkspace& mws) {
  reduced.clear();
  std::vector<int> const& frequency = *mws.frequency;
  const int size = static_cast<int>(tree.size());
  mws.reducedNode.resize(size);
  mws.reducedNode[0] = addReducedNode(reduced, 0, frequency[tree[0].cluster], kNone, -1);
  for (int v = 1; v < size; ++v) {
    const int up = mws.reducedNode[tree[v].parent];
    mws.reducedNode[v] = kNone;
    if (up == kNone) continue;  // inside a tip of the reduction
    const int tip = tipOf(v);
    if (tip != kNone)
      addReducedNode(reduced, v, frequency[tree[v].cluster], up, tip);
    else
      mws.reducedNode[v] = match[v] == kNone
                               ? addReducedNode(reduced, v, frequency[tree[v].cluster], up, -1)
                               : up;
  }
}

// A's reduction: its settled subtrees become tips 0, 1, ... in preorder.
// Returns the tip count.
template <typename Tree>
int reduceA(Tree const& A, MatchWorkspace& mws) {
  mws.tipOfB.assign(mws.matchB.size(), kNone);
  int tips = 0;
  reduce(A, mws.matchA,
         [&](int v) {
           if (!settledInBoth(mws, v)) return kNone;
           mws.tipOfB[mws.matchA[v]] = tips;
           return tips++;
         },
         mws.reductionA, mws);
  return tips;
}

// B's reduction on the tips A's reduction named.
template <typename Tree>
void reduceB(Tree const& B, MatchWorkspace& mws) {
  reduce(B, mws.matchB, [&](int w) { return mws.tipOfB[w]; }, mws.reductionB, mws);
}

// Filters one reduced tree against the other and carries the marks back to
// the nodes they stand for. Returns the unmarked inner nodes but the root.
int markReduced(LinkedTree& from, LinkedTree& against,
                std::vector<unsigned char>& marks, FilterWorkspace& ws,
                MatchWorkspace& mws) {
  mws.reducedMarks.assign(from.size(), 0);
  markIncompatible(from, against, mws.reducedMarks, ws);
  int unmarked = 0;
  for (int x = 1; x < from.size(); ++x) {
    if (from.isTip(x)) continue;
    if (mws.reducedMarks[x])
      marks[from.nodes[x].refId] = 1;
    else
      ++unmarked;
  }
  return unmarked;
}

template <typename TreeA, typename TreeB>
int markBoth(TreeA const& A, TreeB const& B,
             std::vector<unsigned char>& marksA, std::vector<unsigned char>* marksB,
             FilterWorkspace& ws, MatchWorkspace& mws) {
  matchClusters(A, B, mws);
  markSharedBelowB(B, mws);
  if (settledInBoth(mws, 0)) return 0;  // the same clusters
  // Both reductions are built in preorder.
  const int tips = reduceA(A, mws);
  reduceB(B, mws);
  if (tips <= kPairwiseTips) {
    const int words = (tips + 63) / 64;
    clusterSets(mws.reductionA, words, mws.setsA);
    clusterSets(mws.reductionB, words, mws.setsB);
    innerNodes(mws.reductionB, mws.innerB);
    PackedClusters& packed = mws.packed;
    const int fresh = markReducedPairwise(mws.reductionA, mws.setsA, mws.innerB,
                                          mws.setsB, words, packed, marksA);
    if (marksB) {
      innerNodes(mws.reductionA, mws.innerA);
      markReducedPairwise(mws.reductionB, mws.setsB, mws.innerA, mws.setsA, words, packed,
                          *marksB);
    }
    return fresh;
  }
  linkReduction(mws.reductionA, tips, mws.reducedA);
  linkReduction(mws.reductionB, tips, mws.reducedB);
  const int fresh = markReduced(mws.reducedA, mws.reducedB, marksA, ws, mws);
  if (marksB) markReduced(mws.reducedB, mws.reducedA, *marksB, ws, mws);
  return fresh;
}

}  // namespace

void createMatchWorkspace(MatchWorkspace& mws, InputTrees const& inputs) {
  const std::size_t clusters = inputs.frequency.size();
  mws.frequency = &inputs.frequency;
  mws.nodeInB.assign(clusters, kNone);
  mws.stampOfCluster.assign(clusters, 0);
  mws.stamp = 0;
}

int markConflicts(std::vector<InputNode> const& A, std::vector<LinkedNode> const& B,
                  std::vector<unsigned char>& marksA,
                  std::vector<unsigned char>* marksB, FilterWorkspace& ws,
                  MatchWorkspace& mws) {
  return markBoth(A, B, marksA, marksB, ws, mws);
}

int markConflicts(std::vector<LinkedNode> const& A, std::vector<InputNode> const& B,
                  std::vector<unsigned char>& marksA, FilterWorkspace& ws,
                  MatchWorkspace& mws) {
  return markBoth(A, B, marksA, nullptr, ws, mws);
}

}  // namespace frequency
