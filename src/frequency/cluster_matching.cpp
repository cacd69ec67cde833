// A cluster that both trees hold conflicts with no cluster of either, so
// only the clusters one tree lacks can mark or be marked. Where a subtree
// holds only shared clusters in both trees it is one tip for the filter;
// the other shared clusters are contracted. The filter then runs on two
// small trees whose only shared cluster is the root, and its marks map
// back.
#include "frequency/cluster_matching.h"

#include <cstdint>

namespace frequency {

namespace {

// Pairs the nodes of A and B that have the same cluster, and finds in A the
// nodes whose subtree holds only clusters of B.
template <typename Node>
void matchClusters(LinkedTree const& A, std::vector<Node> const& B,
                   MatchWorkspace& mws) {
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
  mws.matchA.resize(A.size());
  mws.matchB.assign(bSize, kNone);
  mws.sharedBelowA.assign(A.size(), 1);
  // Children before parents: a node's flag is complete when it is reached.
  for (int v = A.size() - 1; v >= 0; --v) {
    const int c = A.nodes[v].cluster;
    const bool shared = mws.stampOfCluster[c] == mws.stamp;
    mws.matchA[v] = shared ? mws.nodeInB[c] : kNone;
    if (shared) mws.matchB[mws.nodeInB[c]] = v;
    if (!(shared && mws.sharedBelowA[v])) {
      mws.sharedBelowA[v] = 0;
      if (v > 0) mws.sharedBelowA[A.nodes[v].parent] = 0;
    }
  }
}

// The same flags for B's nodes.
template <typename Node>
void markSharedBelowB(std::vector<Node> const& B, MatchWorkspace& mws) {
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

int addReducedNode(LinkedTree& reduced, int v, int frequency, int parent, int label) {
  const int x = addNode(reduced, label);
  reduced.nodes[x].refId = v;
  reduced.nodes[x].freq = frequency;
  if (parent != kNone) appendChild(reduced, parent, x);
  return x;
}

void finishReduction(LinkedTree& reduced, int tips, RenumberBuffers& buffers) {
  reduced.nLeaves = tips;
  reduced.byLabel.assign(tips, kNone);
  renumber(reduced, buffers);
}

// Reductions on at most 64 tips: every cluster is one word.
constexpr int kWordTips = 64;

// The tip set of every node of a reduction, built in preorder.
void clusterWords(LinkedTree const& reduced, std::vector<std::uint64_t>& words) {
  words.assign(reduced.size(), 0);
  for (int x = reduced.size() - 1; x > 0; --x) {
    LinkedNode const& node = reduced.nodes[x];
    if (node.label >= 0) words[x] = std::uint64_t{1} << node.label;
    words[node.parent] |= words[x];
  }
}

// markReduced for small reductions: every pair of inner clusters compared.
int markReducedWords(LinkedTree const& from, std::vector<std::uint64_t> const& fromWords,
                     LinkedTree const& against,
                     std::vector<std::uint64_t> const& againstWords,
                     std::vector<unsigned char>& marks) {
  int unmarked = 0;
  for (int x = 1; x < from.size(); ++x) {
    if (from.isTip(x)) continue;
    const std::uint64_t c = fromWords[x];
    const int f = from.nodes[x].freq;
    bool conflict = false;
    for (int y = 1; y < against.size() && !conflict; ++y) {
      const std::uint64_t d = againstWords[y];
      conflict = against.nodes[y].freq >= f && (c & d) && (c & ~d) && (d & ~c);
    }
    if (conflict)
      marks[from.nodes[x].refId] = 1;
    else
      ++unmarked;
  }
  return unmarked;
}

// A's reduction: its settled subtrees become tips 0, 1, ... in preorder,
// the clusters B lacks stay, the other shared ones go. Returns the tip count.
int reduceA(LinkedTree const& A, MatchWorkspace& mws) {
  LinkedTree& reduced = mws.reducedA;
  clearTree(reduced);
  mws.reducedNode.resize(A.size());
  mws.tipOfB.assign(mws.matchB.size(), kNone);
  mws.reducedNode[0] = addReducedNode(reduced, 0, A.nodes[0].freq, kNone, -1);
  int tips = 0;
  for (int v = 1; v < A.size();) {
    const int up = mws.reducedNode[A.nodes[v].parent];
    if (settledInBoth(mws, v)) {
      mws.tipOfB[mws.matchA[v]] = tips;
      addReducedNode(reduced, v, A.nodes[v].freq, up, tips++);
      v += A.nodes[v].size;
      continue;
    }
    mws.reducedNode[v] = mws.matchA[v] == kNone
                             ? addReducedNode(reduced, v, A.nodes[v].freq, up, -1)
                             : up;
    ++v;
  }
  return tips;
}

// B's reduction on the tips A's reduction named; in preorder, a node below
// one of them has a parent that is one or lies below one.
template <typename Node>
void reduceB(std::vector<Node> const& B, MatchWorkspace& mws) {
  LinkedTree& reduced = mws.reducedB;
  clearTree(reduced);
  std::vector<int> const& frequency = *mws.frequency;
  const int bSize = static_cast<int>(B.size());
  mws.reducedNode.resize(bSize);
  mws.reducedNode[0] = addReducedNode(reduced, 0, frequency[B[0].cluster], kNone, -1);
  for (int w = 1; w < bSize; ++w) {
    const int up = mws.reducedNode[B[w].parent];
    if (up == kNone) {  // inside a tip of the reduction
      mws.reducedNode[w] = kNone;
    } else if (mws.tipOfB[w] != kNone) {
      addReducedNode(reduced, w, frequency[B[w].cluster], up, mws.tipOfB[w]);
      mws.reducedNode[w] = kNone;
    } else {
      mws.reducedNode[w] =
          mws.matchB[w] == kNone
              ? addReducedNode(reduced, w, frequency[B[w].cluster], up, -1)
              : up;
    }
  }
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

template <typename Node>
int markBoth(LinkedTree const& A, std::vector<Node> const& B,
             std::vector<unsigned char>& marksA, std::vector<unsigned char>* marksB,
             FilterWorkspace& ws, MatchWorkspace& mws) {
  matchClusters(A, B, mws);
  markSharedBelowB(B, mws);
  if (settledInBoth(mws, 0)) return 0;  // the same clusters
  // Both reductions are built in preorder.
  const int tips = reduceA(A, mws);
  reduceB(B, mws);
  if (tips <= kWordTips) {
    clusterWords(mws.reducedA, mws.wordsA);
    clusterWords(mws.reducedB, mws.wordsB);
    const int fresh =
        markReducedWords(mws.reducedA, mws.wordsA, mws.reducedB, mws.wordsB, marksA);
    if (marksB)
      markReducedWords(mws.reducedB, mws.wordsB, mws.reducedA, mws.wordsA, *marksB);
    return fresh;
  }
  finishReduction(mws.reducedA, tips, ws.renumberBuffers);
  finishReduction(mws.reducedB, tips, ws.renumberBuffers);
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

int markConflicts(LinkedTree const& A, std::vector<LinkedNode> const& B,
                  std::vector<unsigned char>& marksA,
                  std::vector<unsigned char>* marksB, FilterWorkspace& ws,
                  MatchWorkspace& mws) {
  return markBoth(A, B, marksA, marksB, ws, mws);
}

int markConflicts(LinkedTree const& A, std::vector<InputNode> const& B,
                  std::vector<unsigned char>& marksA, FilterWorkspace& ws,
                  MatchWorkspace& mws) {
  return markBoth(A, B, marksA, nullptr, ws, mws);
}

}  // namespace frequency
