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
  std::vector<int> in;
  std::vector<int> members, reached;
  entry::InterruptPoll poll;

  int nodeOf(greedy::Piece piece) const {
    return piece < 0 ? -piece : image[piece - 1];
  }

  // When the cluster's first occurrence has children whose clusters were all
  // kept and are siblings in the consensus, the cluster is their union and
  // fits below their parent. Returns that parent, or -1 when it cannot tell.
  int parentOfKeptPieces(int c) {
    poll.add(static_cast<std::int64_t>(set.pieceStart[c + 1] - set.pieceStart[c]));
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

  // The general test, climbing from the cluster's tips: a node is passed to
  // its parent only once every tip below it is in the cluster (in[u] =
  // tips[u]), so the climb visits the nodes inside the cluster and their
  // parents, never the path above. A node reached but not filled holds some
  // of the cluster and some other tips; the cluster fits only when that node
  // holds all of it (it is then the lowest cover v), for any other such node
  // crosses it.
  int parentByClimb(int c) {
    const std::size_t n = cons.size();
    if (in.size() < n) in.resize(n, 0);
    greedy::clusterTips(set, c, members);
    const int size = set.size[c];
    // The climb adds at most one node per tip (each filled node is an inner
    // node inside the cluster), and reaches at most one parent per node.
    const std::size_t tipCount = members.size();
    members.resize(2 * tipCount + 1);
    reached.resize(2 * tipCount + 1);
    int* queue = members.data();
    int* touched = reached.data();
    int* count = in.data();
    int const* parent = cons.parent.data();
    int const* tips = cons.tips.data();
    std::size_t queued = tipCount, nTouched = 0;
    for (std::size_t k = 0; k < queued; ++k) {
      const int u = queue[k];
      const int p = parent[u];
      if (p < 0) continue;  // the root: never filled by a cluster
      if (count[p] == 0) touched[nTouched++] = p;
      count[p] += tips[u];
      if (count[p] == tips[p]) queue[queued++] = p;
    }
    int v = -1;
    for (std::size_t k = 0; k < nTouched; ++k) {
      const int u = touched[k];
      if (count[u] == tips[u]) continue;
      if (count[u] != size) {
        v = -1;
        break;
      }
      v = u;
    }
    poll.add(static_cast<std::int64_t>(queued + nTouched));
    moved.clear();
    if (v >= 0) {
      for (std::size_t k = 0; k < queued; ++k)
        if (parent[queue[k]] == v) moved.push_back(queue[k]);
      std::sort(moved.begin(), moved.end());  // list order
    }
    for (std::size_t k = 0; k < nTouched; ++k) count[touched[k]] = 0;
    return v;
  }

  // Candidates follow the trial order, not their storage, so each test
  // would wait on memory several times over; fetching the data of later
  // candidates in stages (their offsets first, then what the offsets point
  // to) keeps those waits overlapped.
  void fetchAhead(std::vector<int> const& order, std::size_t i) {
    constexpr std::size_t near = 6, mid = 12, far = 24;
    if (set.dense) {
      if (i + mid < order.size()) {
        const int c = order[i + mid];
        char const* words = static_cast<char const*>(set.storage(c));
        greedy::prefetch(words);
        if (set.nWords > 8) greedy::prefetch(words + 64);
        greedy::prefetch(&set.size[c]);
      }
      return;
    }
    if (i + far < order.size()) {
      const int c = order[i + far];
      greedy::prefetch(&set.pieceStart[c]);
      greedy::prefetch(&set.runStart[c]);
      greedy::prefetch(&set.size[c]);
    }
    if (i + mid < order.size()) {
      const int c = order[i + mid];
      greedy::prefetch(&set.pieces[set.pieceStart[c]]);
      greedy::prefetch(set.storage(c));
    }
    if (i + near < order.size()) {
      const int c = order[i + near];
      const std::size_t k = set.pieceStart[c];
      for (std::size_t j = k; j < std::min(k + 2, set.pieceStart[c + 1]); ++j)
        if (set.pieces[j] > 0) greedy::prefetch(&image[set.pieces[j] - 1]);
    }
  }

  bool tryCluster(int c) {
    // Clusters kept in full words have no parts listed: the climb is
    // short on trees that small.
    int v = set.dense ? -1 : parentOfKeptPieces(c);
    if (v < 0) v = parentByClimb(c);
    if (v < 0) return false;
    insertCluster(cons, v, moved, set.size[c]);
    image[c] = cons.size() - 1;
    return true;
  }
};

struct Keyed {
  Word key;
  int id;
  int frequency;  // carried along, so that the count by frequency reads in order
};

// Least significant digit first, 11 bits a pass (the counts stay in the
// first-level cache); a pass whose digit is the same for every entry is
// skipped.
void radixSort(std::vector<Keyed>& items) {
  constexpr int digit = 11;
  constexpr Word mask = (Word{1} << digit) - 1;
  std::vector<Keyed> other(items.size());
  std::vector<std::size_t> count(std::size_t{1} << digit);
  for (int shift = 0; shift < 64; shift += digit) {
    std::fill(count.begin(), count.end(), 0);
    for (Keyed const& x : items) ++count[(x.key >> shift) & mask];
    if (!items.empty() && count[(items[0].key >> shift) & mask] == items.size()) continue;
    std::size_t sum = 0;
    for (auto& n : count) sum += std::exchange(n, sum);
    for (Keyed const& x : items) other[count[(x.key >> shift) & mask]++] = x;
    items.swap(other);
  }
}

// The clusters in the order of trial: frequency nTrees down to 1, and within
// a frequency in ascending word order. Checked trees give each cluster at
// most once, so no frequency exceeds the tree count; the bound keeps the
// counting safe all the same.
std::vector<int> trialOrder(ClusterSet const& set, int nTrees) {
  std::vector<Keyed> items(set.count());
  entry::InterruptPoll poll;
  for (int c = 0; c < set.count(); ++c) items[c] = Keyed{set.leadKey[c], c, set.frequency[c]};
  radixSort(items);
  // Equal keys: clusters sharing their first tips (see the lead keys in
  // greedy_clusters.h), in full word order.
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i + 1;
    while (j < items.size() && items[j].key == items[i].key) ++j;
    if (j - i > 1)
      std::sort(items.begin() + i, items.begin() + j, [&](Keyed const& a, Keyed const& b) {
        poll.add(static_cast<std::int64_t>(set.stored(a.id)));
        return greedy::bitsetBefore(set, a.id, b.id);
      });
    i = j;
  }
  // A stable count by frequency keeps the word order within each.
  std::vector<std::size_t> start(nTrees + 2, 0);
  for (Keyed const& x : items)
    if (x.frequency <= nTrees) ++start[nTrees - x.frequency + 1];
  for (int f = 1; f <= nTrees + 1; ++f) start[f] += start[f - 1];
  std::vector<int> order(start[nTrees + 1]);
  for (Keyed const& x : items)
    if (x.frequency <= nTrees) order[start[nTrees - x.frequency]++] = x.id;
  return order;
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

namespace {

// The clusters the scan kept, by their tip-key sums (added up the
// consensus from its tips), each with its frequency.
std::vector<rooted::CountedCluster> keptClusters(Consensus const& cons, int nTip,
                                                 std::vector<int> const& image,
                                                 ClusterSet const& set) {
  std::vector<rooted::ClusterKey> key(cons.size());
  const std::vector<rooted::ClusterKey> tipKey = rooted::tipKeys(nTip);
  std::vector<int> order{0}, stack{0};
  order.clear();
  while (!stack.empty()) {
    const int v = stack.back();
    stack.pop_back();
    order.push_back(v);
    for (int c = cons.first[v]; c >= 0; c = cons.next[c]) stack.push_back(c);
  }
  for (int t = 1; t <= nTip; ++t) key[t] = tipKey[t - 1];
  for (auto v = order.rbegin(); v != order.rend(); ++v)
    if (cons.parent[*v] >= 0) key[cons.parent[*v]] += key[*v];
  std::vector<rooted::CountedCluster> kept;
  for (int c = 0; c < set.count(); ++c)
    if (image[c] >= 0) kept.push_back({key[image[c]], set.size[c], set.frequency[c]});
  return kept;
}

}  // namespace

std::string compat::greedyConsensus(std::vector<rooted::EdgeList> const& edges, int nTip) {
  return greedyCountedConsensus(edges, nTip).newick;
}

compat::CountedConsensus compat::greedyCountedConsensus(
    std::vector<rooted::EdgeList> const& edges, int nTip) {
  const int nTrees = static_cast<int>(edges.size());
  ClusterSet set = greedy::collectClusters(edges, nTip);
  const std::vector<int> order = trialOrder(set, nTrees);

  Scan scan{set, starConsensus(nTip), std::vector<int>(set.count(), -1)};
  // Clusters are distinct and lie strictly between a tip and the root, so
  // once nTip - 2 are kept the consensus is binary and no cluster left can
  // fit: the scan ends there.
  int accepted = 0;
  const int resolved = nTip - 2;
  for (std::size_t i = 0; i < order.size() && accepted < resolved; ++i) {
    scan.fetchAhead(order, i);
    if (scan.tryCluster(order[i])) ++accepted;
  }
  return {toRootedTree(scan.cons, nTip).newick(), true,
          keptClusters(scan.cons, nTip, scan.image, set)};
}

std::string greedyConsensusCpp(Rcpp::List trees, int nTip) {
  return compat::greedyConsensus(
      rooted::readEdgeMatrices(trees, nTip, "greedyConsensusCpp"), nTip);
}
