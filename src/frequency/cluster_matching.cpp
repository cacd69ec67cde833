// A cluster that both trees hold conflicts with no cluster of either, so
// only the clusters one tree lacks can mark or be marked. Where a subtree
// holds only shared clusters in both trees it is one tip for the filter;
// the other shared clusters are contracted. The filter then runs on two
// small trees whose only shared cluster is the root, and its marks map
// back.
#include "frequency/cluster_matching.h"

namespace frequency {

namespace {

// Pairs the nodes of A and B that have the same cluster.
void matchClusters(LinkedTree const& A, LinkedTree const& B, MatchWorkspace& mws) {
  if (++mws.stamp == 0) {  // the stamps wrapped: start them afresh
    std::fill(mws.stampOfCluster.begin(), mws.stampOfCluster.end(), 0);
    mws.stamp = 1;
  }
  for (int w = 0; w < B.size(); ++w) {
    const int c = B.nodes[w].cluster;
    mws.stampOfCluster[c] = mws.stamp;
    mws.nodeInB[c] = w;
  }
  mws.matchA.assign(A.size(), kNone);
  mws.matchB.assign(B.size(), kNone);
  for (int v = 0; v < A.size(); ++v) {
    const int c = A.nodes[v].cluster;
    if (mws.stampOfCluster[c] != mws.stamp) continue;
    mws.matchA[v] = mws.nodeInB[c];
    mws.matchB[mws.nodeInB[c]] = v;
  }
}

// sharedBelow[v]: v's cluster and every cluster below it in this tree are
// in the other tree.
void markSharedBelow(LinkedTree const& tree, std::vector<int> const& match,
                     std::vector<unsigned char>& sharedBelow) {
  sharedBelow.resize(tree.size());
  for (int v = 0; v < tree.size(); ++v) sharedBelow[v] = match[v] != kNone;
  for (int v = tree.size() - 1; v > 0; --v)
    if (!sharedBelow[v]) sharedBelow[tree.nodes[v].parent] = 0;
}

// The subtree under v has the same clusters in both trees.
bool settledInBoth(MatchWorkspace const& mws, int v) {
  return mws.sharedBelowA[v] && mws.sharedBelowB[mws.matchA[v]];
}

int addReducedNode(LinkedTree& reduced, LinkedTree const& tree, int v, int parent,
                   int label) {
  const int x = addNode(reduced, label);
  reduced.nodes[x].refId = v;
  reduced.nodes[x].freq = tree.nodes[v].freq;
  if (parent != kNone) appendChild(reduced, parent, x);
  return x;
}

void startReduction(LinkedTree& reduced) {
  clearTree(reduced);
  reduced.nLeaves = 0;
}

void finishReduction(LinkedTree& reduced, int tips, RenumberBuffers& buffers) {
  reduced.nLeaves = tips;
  reduced.byLabel.assign(tips, kNone);
  renumber(reduced, buffers);
}

// A's reduction: its settled subtrees become tips 0, 1, ... in preorder,
// the clusters B lacks stay, the other shared ones go. Returns the tip count.
int reduceA(LinkedTree const& A, MatchWorkspace& mws, RenumberBuffers& buffers) {
  LinkedTree& reduced = mws.reducedA;
  startReduction(reduced);
  mws.reducedNode.resize(A.size());
  mws.tipOfB.assign(mws.matchB.size(), kNone);
  mws.reducedNode[0] = addReducedNode(reduced, A, 0, kNone, -1);
  int tips = 0;
  for (int v = 1; v < A.size();) {
    const int up = mws.reducedNode[A.nodes[v].parent];
    if (settledInBoth(mws, v)) {
      mws.tipOfB[mws.matchA[v]] = tips;
      addReducedNode(reduced, A, v, up, tips++);
      v += A.nodes[v].size;
      continue;
    }
    mws.reducedNode[v] =
        mws.matchA[v] == kNone ? addReducedNode(reduced, A, v, up, -1) : up;
    ++v;
  }
  finishReduction(reduced, tips, buffers);
  return tips;
}

// B's reduction on the tips A's reduction named.
void reduceB(LinkedTree const& B, int tips, MatchWorkspace& mws,
             RenumberBuffers& buffers) {
  LinkedTree& reduced = mws.reducedB;
  startReduction(reduced);
  mws.reducedNode.resize(B.size());
  mws.reducedNode[0] = addReducedNode(reduced, B, 0, kNone, -1);
  for (int w = 1; w < B.size();) {
    const int up = mws.reducedNode[B.nodes[w].parent];
    if (mws.tipOfB[w] != kNone) {
      addReducedNode(reduced, B, w, up, mws.tipOfB[w]);
      w += B.nodes[w].size;
      continue;
    }
    mws.reducedNode[w] =
        mws.matchB[w] == kNone ? addReducedNode(reduced, B, w, up, -1) : up;
    ++w;
  }
  finishReduction(reduced, tips, buffers);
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

}  // namespace

void createMatchWorkspace(MatchWorkspace& mws, int clusterCount) {
  mws.nodeInB.assign(clusterCount, kNone);
  mws.stampOfCluster.assign(clusterCount, 0);
  mws.stamp = 0;
}

int markConflicts(LinkedTree& A, LinkedTree& B, std::vector<unsigned char>& marksA,
                  std::vector<unsigned char>* marksB, bool orderB,
                  FilterWorkspace& ws, MatchWorkspace& mws) {
  heavyChildFirst(A, ws.renumberBuffers);
  if (orderB) heavyChildFirst(B, ws.renumberBuffers);
  matchClusters(A, B, mws);
  markSharedBelow(A, mws.matchA, mws.sharedBelowA);
  markSharedBelow(B, mws.matchB, mws.sharedBelowB);
  if (settledInBoth(mws, 0)) return 0;  // the same clusters
  const int tips = reduceA(A, mws, ws.renumberBuffers);
  reduceB(B, tips, mws, ws.renumberBuffers);
  const int fresh = markReduced(mws.reducedA, mws.reducedB, marksA, ws, mws);
  if (marksB) markReduced(mws.reducedB, mws.reducedA, *marksB, ws, mws);
  return fresh;
}

}  // namespace frequency
