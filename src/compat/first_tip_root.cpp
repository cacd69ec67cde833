// Rerooting at tip 1: the tree is walked as an undirected graph from the
// neighbour of tip 1, and nodes with two neighbours (only a two-child root
// can have them once single-child nodes are collapsed) are passed through.
#include "compat/first_tip_root.h"
#include "entry/interrupt_poll.h"
#include "tree/edge_input.h"

#include <vector>

namespace {

// Neighbours of each node back to back: node v's are
// neighbour[first[v]..first[v+1]).
struct Neighbours {
  std::vector<int> first;
  std::vector<int> neighbour;
};

void fillNeighbours(rooted::EdgeList const& tree, Neighbours& adj) {
  int m = tree.rows();
  adj.first.assign(static_cast<std::size_t>(tree.nNode) + 2, 0);
  for (int r = 0; r < m; ++r) {
    ++adj.first[tree.parent[r] + 1];
    ++adj.first[tree.child[r] + 1];
  }
  for (int v = 0; v <= tree.nNode; ++v) adj.first[v + 1] += adj.first[v];
  adj.neighbour.resize(static_cast<std::size_t>(m) * 2);
  std::vector<int> next(adj.first.begin(), adj.first.end() - 1);
  for (int r = 0; r < m; ++r) {
    adj.neighbour[next[tree.parent[r]]++] = tree.child[r];
    adj.neighbour[next[tree.child[r]]++] = tree.parent[r];
  }
}

int degree(Neighbours const& adj, int v) {
  return adj.first[v + 1] - adj.first[v];
}

// The neighbour of v other than `from`, for a two-neighbour node.
int onward(Neighbours const& adj, int v, int from) {
  int a = adj.neighbour[adj.first[v]];
  return a != from ? a : adj.neighbour[adj.first[v] + 1];
}

struct Step {
  int node;
  int from;          // the node it was reached from
  int parentNumber;  // number of its parent in the output
};

}  // namespace

Rcpp::List rootAtFirstTipCpp(Rcpp::List trees, int nTip) {
  char const* routine = "rootAtFirstTipCpp";
  if (nTip < 3) Rcpp::stop("%s: needs at least 3 tips, not %d", routine, nTip);
  std::vector<rooted::EdgeList> input = rooted::readEdgeMatrices(trees, nTip, routine);
  Rcpp::List out(input.size());
  Neighbours adj;
  std::vector<Step> stack;
  std::vector<int> parentOut, childOut;
  entry::InterruptPoll poll;
  for (std::size_t t = 0; t < input.size(); ++t) {
    rooted::EdgeList const& tree = input[t];
    fillNeighbours(tree, adj);
    // Tip 1's neighbour, past a two-neighbour node (then the other side).
    int root = adj.neighbour[adj.first[1]];
    int rootFrom = 1;
    while (degree(adj, root) == 2) {
      int next = onward(adj, root, rootFrom);
      rootFrom = root;
      root = next;
    }
    parentOut.clear();
    childOut.clear();
    int nextInner = nTip + 1;
    stack.clear();
    // The root's neighbours, pushed in reverse so the walk keeps their order.
    for (int k = adj.first[root + 1] - 1; k >= adj.first[root]; --k)
      stack.push_back({adj.neighbour[k], root, nextInner});
    while (!stack.empty()) {
      Step s = stack.back();
      stack.pop_back();
      int v = s.node, from = s.from;
      while (v > nTip && degree(adj, v) == 2) {
        int next = onward(adj, v, from);
        from = v;
        v = next;
      }
      int number = v <= nTip ? v : ++nextInner;
      parentOut.push_back(s.parentNumber);
      childOut.push_back(number);
      if (v <= nTip) continue;
      for (int k = adj.first[v + 1] - 1; k >= adj.first[v]; --k) {
        int w = adj.neighbour[k];
        if (w != from) stack.push_back({w, v, number});
      }
    }
    int m = static_cast<int>(parentOut.size());
    Rcpp::IntegerMatrix edge(m, 2);
    for (int r = 0; r < m; ++r) {
      edge(r, 0) = parentOut[r];
      edge(r, 1) = childOut[r];
    }
    out[t] = edge;
    poll.add(m);
  }
  return out;
}
