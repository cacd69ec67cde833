// Support of a consensus tree's clusters: for each inner node, the number of
// input trees that hold its cluster (or, for unrooted trees, its split).
//
// The consensus tips are numbered by their position in the consensus's own
// depth-first leaf order, so every consensus cluster is an interval
// [lo, hi] of positions. An input cluster with the smallest position lo, the
// largest hi and hi - lo + 1 tips is exactly that interval, so one pass over
// each input tree, with a lookup per node, finds every match. The other
// side of an input split is the input's leaf order outside the node's range
// of leaves, so prefix and suffix extremes of positions give its interval.
#include "compat/clade_support.h"
#include "entry/interrupt_poll.h"
#include "tree/edge_input.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// Children of each node back to back: node v's are child[first[v]..first[v+1]).
struct Children {
  std::vector<int> first;
  std::vector<int> child;
};

void fillChildren(rooted::EdgeList const& tree, Children& kids) {
  int m = tree.rows();
  kids.first.assign(static_cast<std::size_t>(tree.nNode) + 2, 0);
  for (int r = 0; r < m; ++r) ++kids.first[tree.parent[r] + 1];
  for (int v = 0; v <= tree.nNode; ++v) kids.first[v + 1] += kids.first[v];
  kids.child.resize(m);
  std::vector<int> next(kids.first.begin(), kids.first.end() - 1);
  for (int r = 0; r < m; ++r) kids.child[next[tree.parent[r]]++] = tree.child[r];
}

// Nodes in preorder by an explicit stack (children in row order), so that a
// deep caterpillar does not use the C stack.
void fillPreorder(rooted::EdgeList const& tree, Children const& kids,
                  std::vector<int>& order, std::vector<int>& stack) {
  order.clear();
  stack.assign(1, tree.root);
  while (!stack.empty()) {
    int v = stack.back();
    stack.pop_back();
    order.push_back(v);
    for (int k = kids.first[v + 1] - 1; k >= kids.first[v]; --k)
      stack.push_back(kids.child[k]);
  }
}

std::int64_t intervalKey(int lo, int hi, int nTip) {
  return static_cast<std::int64_t>(lo) * nTip + hi;
}

}  // namespace

Rcpp::IntegerVector cladeSupportCpp(Rcpp::List trees, int nTip,
                                    Rcpp::IntegerMatrix consensus,
                                    bool splits) {
  char const* routine = "cladeSupportCpp";
  std::vector<rooted::EdgeList> cons =
      rooted::readEdgeMatrices(Rcpp::List::create(consensus), nTip, routine);
  rooted::EdgeList const& c = cons.front();
  std::vector<rooted::EdgeList> input =
      rooted::readEdgeMatrices(trees, nTip, routine);
  int nInner = std::max(c.nNode - nTip, 0);
  Rcpp::IntegerVector count(nInner);
  if (nInner == 0) return count;

  Children kids;
  std::vector<int> order, stack;

  // Leaf positions of the consensus tips and the interval of every inner node.
  fillChildren(c, kids);
  fillPreorder(c, kids, order, stack);
  std::vector<int> position(static_cast<std::size_t>(nTip) + 1, 0);
  std::vector<int> lo(static_cast<std::size_t>(c.nNode) + 1, nTip);
  std::vector<int> hi(static_cast<std::size_t>(c.nNode) + 1, -1);
  int nextPosition = 0;
  for (int v : order) {
    if (v <= nTip) {
      position[v] = nextPosition;
      lo[v] = hi[v] = nextPosition++;
    }
  }
  std::unordered_map<std::int64_t, int> nodeOfInterval;
  nodeOfInterval.reserve(static_cast<std::size_t>(nInner) * 2);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    int v = *it;
    for (int k = kids.first[v]; k < kids.first[v + 1]; ++k) {
      int w = kids.child[k];
      lo[v] = std::min(lo[v], lo[w]);
      hi[v] = std::max(hi[v], hi[w]);
    }
    if (v > nTip && v != c.root) nodeOfInterval[intervalKey(lo[v], hi[v], nTip)] = v;
  }

  int nTrees = static_cast<int>(input.size());
  std::vector<int> lastTree(static_cast<std::size_t>(c.nNode) + 1, -1);
  auto credit = [&](int lowest, int highest, int size, int t) {
    if (highest - lowest + 1 != size) return;
    auto found = nodeOfInterval.find(intervalKey(lowest, highest, nTip));
    if (found == nodeOfInterval.end()) return;
    int u = found->second;
    if (lastTree[u] != t) {
      lastTree[u] = t;
      ++count[u - nTip - 1];
    }
  };

  // Per input node: its consensus-position extremes, its tip count and the
  // range [firstLeaf, lastLeaf] of its tips in the input's own leaf order.
  std::vector<int> low, high, size, firstLeaf, lastLeaf;
  std::vector<int> leafPosition, prefixLow, prefixHigh, suffixLow, suffixHigh;
  entry::InterruptPoll poll;
  for (int t = 0; t < nTrees; ++t) {
    rooted::EdgeList const& tree = input[t];
    fillChildren(tree, kids);
    fillPreorder(tree, kids, order, stack);
    std::size_t slots = static_cast<std::size_t>(tree.nNode) + 1;
    low.assign(slots, nTip);
    high.assign(slots, -1);
    size.assign(slots, 0);
    firstLeaf.assign(slots, nTip);
    lastLeaf.assign(slots, -1);
    leafPosition.clear();
    for (int v : order) {
      if (v > nTip) continue;
      int p = position[v];
      low[v] = high[v] = p;
      size[v] = 1;
      firstLeaf[v] = lastLeaf[v] = static_cast<int>(leafPosition.size());
      leafPosition.push_back(p);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      int v = *it;
      for (int k = kids.first[v]; k < kids.first[v + 1]; ++k) {
        int w = kids.child[k];
        low[v] = std::min(low[v], low[w]);
        high[v] = std::max(high[v], high[w]);
        size[v] += size[w];
        firstLeaf[v] = std::min(firstLeaf[v], firstLeaf[w]);
        lastLeaf[v] = std::max(lastLeaf[v], lastLeaf[w]);
      }
    }
    if (splits) {
      // prefix*[i]: extremes of leafPosition[0..i-1]; suffix*[i]: of [i..].
      int n = static_cast<int>(leafPosition.size());
      prefixLow.assign(n + 1, nTip);
      prefixHigh.assign(n + 1, -1);
      suffixLow.assign(n + 1, nTip);
      suffixHigh.assign(n + 1, -1);
      for (int i = 0; i < n; ++i) {
        prefixLow[i + 1] = std::min(prefixLow[i], leafPosition[i]);
        prefixHigh[i + 1] = std::max(prefixHigh[i], leafPosition[i]);
      }
      for (int i = n - 1; i >= 0; --i) {
        suffixLow[i] = std::min(suffixLow[i + 1], leafPosition[i]);
        suffixHigh[i] = std::max(suffixHigh[i + 1], leafPosition[i]);
      }
    }
    for (int v : order) {
      if (v == tree.root) continue;
      if (v > nTip) credit(low[v], high[v], size[v], t);
      if (splits && size[v] < nTip) {
        int a = firstLeaf[v], b = lastLeaf[v] + 1;
        credit(std::min(prefixLow[a], suffixLow[b]),
               std::max(prefixHigh[a], suffixHigh[b]), nTip - size[v], t);
      }
    }
    poll.add(tree.rows());
  }
  // The whole tip set is in every tree.
  count[c.root - nTip - 1] = nTrees;
  return count;
}
