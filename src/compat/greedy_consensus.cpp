// Greedy consensus: every cluster of the input trees is tried once, most
// frequent first and, within a frequency, in ascending 60-bit word order; it
// is kept when it is compatible with the clusters kept before it.
#include "compat/compat_consensus.h"
#include "compat/greedy_clusters.h"
#include "entry/interrupt_poll.h"
#include "tree/edge_input.h"
#include "tree/rooted_tree.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using greedy::ClusterSet;
using greedy::Word;

// The growing consensus. Children lists are linked so that regrouping a few
// children of a wide node costs nothing for the others. A node is appended
// to a list only when it is new, and moved children keep their order, so
// every list is in increasing node order.
struct Consensus {
  std::vector<int> parent, first, last, prev, next, tips;

  int size() const { return static_cast<int>(parent.size()); }

  int addNode(int tipCount) {
    for (auto* field : {&parent, &first, &last, &prev, &next}) field->push_back(-1);
    tips.push_back(tipCount);
    return size() - 1;
  }
  void unlink(int c) {
    int p = parent[c];
    (prev[c] >= 0 ? next[prev[c]] : first[p]) = next[c];
    (next[c] >= 0 ? prev[next[c]] : last[p]) = prev[c];
    prev[c] = next[c] = parent[c] = -1;
  }
  void append(int p, int c) {
    parent[c] = p;
    prev[c] = last[p];
    next[c] = -1;
    (last[p] >= 0 ? next[last[p]] : first[p]) = c;
    last[p] = c;
  }
};

// Root 0 with the tips 1..nTip as children, in label order.
Consensus starConsensus(int nTip) {
  Consensus cons;
  cons.addNode(nTip);
  for (int t = 1; t <= nTip; ++t) cons.append(0, cons.addNode(1));
  return cons;
}

// Groups the given children of v (in list order) under a new node, which
// becomes v's last child.
void insertCluster(Consensus& cons, int v, std::vector<int> const& moved,
                   int size) {
  int x = cons.addNode(size);
  for (int c : moved) {
    cons.unlink(c);
    cons.append(x, c);
  }
  cons.append(v, x);
}

struct Scan {
  ClusterSet const& set;
  Consensus cons;
  std::vector<int> image;  // cluster id -> consensus node, -1 if not kept
  std::vector<int> moved;
  // Work arrays of one test, all zero between tests.
  std::vector<int> in, waiting;
  std::vector<char> seen;
  std::vector<int> members, spanned, ready;
  entry::InterruptPoll poll;

  int nodeOf(greedy::Piece piece) const {
    return piece < 0 ? -piece : image[piece - 1];
  }

  // When the cluster's first occurrence has children whose clusters were all
  // kept and are siblings in the consensus, the cluster is their union and
  // fits below their parent. Returns that parent, or -1 when it cannot tell.
  int parentOfKeptPieces(int c) {
    moved.clear();
    int v = -1;
    for (std::size_t k = set.pieceStart[c]; k < set.pieceStart[c + 1]; ++k) {
      int node = nodeOf(set.pieces[k]);
      if (node < 0 || (v >= 0 && cons.parent[node] != v)) return -1;
      v = cons.parent[node];
      moved.push_back(node);
    }
    if (moved.size() < 2) return -1;
    std::sort(moved.begin(), moved.end());  // list order
    return v;
  }

  // The general test. The consensus nodes on the paths from the cluster's
  // tips to the root are counted children first (in[u] = cluster tips below
  // u); the first node holding all of them is the lowest cover v, and the
  // cluster fits when each child of v it touches lies wholly inside it.
  int parentBySpan(int c) {
    std::size_t n = cons.size();
    if (in.size() < n) in.resize(n, 0), waiting.resize(n, 0), seen.resize(n, 0);
    greedy::clusterTips(set, c, members);
    spanned.clear();
    for (int t : members) {
      in[t] = 1;
      for (int u = t; u >= 0 && !seen[u]; u = cons.parent[u]) {
        seen[u] = 1;
        spanned.push_back(u);
        if (cons.parent[u] >= 0) ++waiting[cons.parent[u]];
      }
    }
    int v = -1;
    ready.assign(members.begin(), members.end());
    for (std::size_t k = 0; k < ready.size() && v < 0; ++k) {
      int u = ready[k];
      if (in[u] == set.size[c]) {
        v = u;
      } else if (int p = cons.parent[u]; p >= 0) {
        in[p] += in[u];
        if (--waiting[p] == 0) ready.push_back(p);
      }
    }
    moved.clear();
    bool fits = v >= 0;
    for (int u : spanned) {
      if (fits && cons.parent[u] == v) {
        if (in[u] != cons.tips[u]) fits = false;
        moved.push_back(u);
      }
    }
    for (int u : spanned) in[u] = waiting[u] = seen[u] = 0;
    poll.add(static_cast<std::int64_t>(members.size() + spanned.size()));
    if (!fits) return -1;
    std::sort(moved.begin(), moved.end());  // list order
    return v;
  }

  bool tryCluster(int c) {
    poll.add(static_cast<std::int64_t>(set.pieceStart[c + 1] - set.pieceStart[c]));
    int v = parentOfKeptPieces(c);
    if (v < 0) v = parentBySpan(c);
    if (v < 0) return false;
    insertCluster(cons, v, moved, set.size[c]);
    image[c] = cons.size() - 1;
    return true;
  }
};

// buckets[f]: clusters seen f times, in ascending word order. Checked trees
// give each cluster at most once, so f never exceeds the tree count; the
// bound keeps the buckets safe all the same.
std::vector<std::vector<int>> frequencyBuckets(ClusterSet const& set,
                                               int nTrees) {
  std::vector<std::vector<int>> buckets(nTrees + 1);
  for (int c = 0; c < set.count(); ++c)
    if (set.frequency[c] <= nTrees) buckets[set.frequency[c]].push_back(c);
  // In word order a cluster with more leading zero words comes first, and
  // among equal ones the first non-zero word decides; that settles almost
  // every comparison, the full one the rest.
  struct Lead {
    int zeros;
    Word word;
  };
  std::vector<Lead> lead(set.count());
  for (int c = 0; c < set.count(); ++c) {
    greedy::Run const* run = &set.runs[set.runStart[c]];
    const bool zeroFirst = run->word == 0 && set.runStart[c] + 1 < set.runStart[c + 1];
    lead[c] = zeroFirst ? Lead{run->length, run[1].word} : Lead{0, run->word};
  }
  // The sort may stop on an interrupt: its ints stay valid.
  entry::InterruptPoll poll;
  for (auto& bucket : buckets)
    std::sort(bucket.begin(), bucket.end(), [&](int a, int b) {
      if (lead[a].zeros != lead[b].zeros) return lead[a].zeros > lead[b].zeros;
      if (lead[a].word != lead[b].word) return lead[a].word < lead[b].word;
      poll.add(static_cast<std::int64_t>(set.runStart[a + 1] - set.runStart[a]));
      return greedy::bitsetBefore(set, a, b);
    });
  return buckets;
}

rooted::Tree toRootedTree(Consensus const& cons, int nTip) {
  rooted::Tree tree(nTip, cons.size());
  tree.root = 0;
  for (int v = 0; v < cons.size(); ++v) {
    if (v >= 1 && v <= nTip) tree.label[v] = v;
    tree.parent[v] = cons.parent[v];
    for (int c = cons.first[v]; c >= 0; c = cons.next[c])
      tree.children[v].push_back(c);
  }
  return tree;
}

}  // namespace

std::string greedyConsensusCpp(Rcpp::List trees, int nTip) {
  auto edges = rooted::readEdgeMatrices(trees, nTip, "greedyConsensusCpp");
  const int nTrees = static_cast<int>(edges.size());
  ClusterSet set = greedy::collectClusters(edges, nTip);
  auto buckets = frequencyBuckets(set, nTrees);

  Scan scan{set, starConsensus(nTip), std::vector<int>(set.count(), -1)};
  int accepted = 0;
  for (int f = nTrees; f >= 1 && accepted < nTip - 1; --f) {
    for (int c : buckets[f]) {
      if (scan.tryCluster(c) && ++accepted == nTip - 1) break;
    }
  }
  return toRootedTree(scan.cons, nTip).newick();
}
