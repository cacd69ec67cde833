#include "tree/edge_order.h"

#include <memory>
#include <utility>
#include <vector>

namespace rooted {

namespace {

// Neighbours of each node with the length of the edge to each.
struct Neighbours {
  std::vector<int> first;
  std::vector<int> node;
  std::vector<double> length;
  std::vector<int> next;
};

void fillNeighbours(EdgeList const& tree, Neighbours& adj) {
  const int m = tree.rows();
  const bool lengths = !tree.length.empty();
  adj.first.assign(static_cast<std::size_t>(tree.nNode) + 2, 0);
  for (int r = 0; r < m; ++r) {
    ++adj.first[tree.parent[r] + 1];
    ++adj.first[tree.child[r] + 1];
  }
  for (int v = 0; v <= tree.nNode; ++v) adj.first[v + 1] += adj.first[v];
  adj.node.resize(2 * static_cast<std::size_t>(m));
  adj.length.assign(lengths ? 2 * static_cast<std::size_t>(m) : 0, 0.0);
  adj.next.assign(adj.first.begin(), adj.first.end() - 1);
  for (int r = 0; r < m; ++r) {
    const int a = adj.next[tree.parent[r]]++, b = adj.next[tree.child[r]]++;
    adj.node[a] = tree.child[r];
    adj.node[b] = tree.parent[r];
    if (lengths) adj.length[a] = adj.length[b] = tree.length[r];
  }
}

int degree(Neighbours const& adj, int v) { return adj.first[v + 1] - adj.first[v]; }

// The neighbour slot of v that does not lead back to `from`, for a node
// with two neighbours.
int onward(Neighbours const& adj, int v, int from) {
  const int k = adj.first[v];
  return adj.node[k] != from ? k : k + 1;
}

}  // namespace

bool isCladewise(EdgeList const& tree, std::vector<int>& open) {
  // Open nodes from the root down; a row must leave the deepest open node
  // that still has children to come, so a closed node never reappears.
  open.assign(1, tree.root);
  const int m = tree.rows();
  for (int r = 0; r < m; ++r) {
    while (!open.empty() && open.back() != tree.parent[r]) open.pop_back();
    if (open.empty()) return false;
    if (tree.child[r] > tree.nTip) open.push_back(tree.child[r]);
  }
  return true;
}

void putCladewise(EdgeList& tree) {
  std::vector<int> work;
  putCladewise(tree, work);
}

void putCladewise(EdgeList& tree, std::vector<int>& work) {
  if (isCladewise(tree, work)) {
    tree.preorder = true;
    return;
  }
  RowsByParent kids;
  rowsByParent(tree.parent.data(), tree.rows(), tree.nNode, kids);
  const bool lengths = !tree.length.empty();
  EdgeList out = tree;
  out.parent.clear();
  out.child.clear();
  out.length.clear();
  std::vector<int> stack;
  for (int k = kids.first[tree.root + 1] - 1; k >= kids.first[tree.root]; --k)
    stack.push_back(kids.row[k]);
  while (!stack.empty()) {
    const int r = stack.back();
    stack.pop_back();
    out.parent.push_back(tree.parent[r]);
    out.child.push_back(tree.child[r]);
    if (lengths) out.length.push_back(tree.length[r]);
    const int v = tree.child[r];
    for (int k = kids.first[v + 1] - 1; k >= kids.first[v]; --k)
      stack.push_back(kids.row[k]);
  }
  out.preorder = true;
  tree = std::move(out);
}

void numberInnerNodes(EdgeList& tree) {
  std::vector<int> number(static_cast<std::size_t>(tree.nNode) + 1, 0);
  int next = tree.nTip + 1;
  number[tree.root] = next++;
  for (int r = 0; r < tree.rows(); ++r)
    if (tree.child[r] > tree.nTip) number[tree.child[r]] = next++;
  for (int r = 0; r < tree.rows(); ++r) {
    tree.parent[r] = number[tree.parent[r]];
    if (tree.child[r] > tree.nTip) tree.child[r] = number[tree.child[r]];
  }
  tree.root = tree.nTip + 1;
  tree.nNode = next - 1;
}

struct RootStep {
  int slot;          // the neighbour slot the walk leaves by
  int from;          // the node it leaves
  int parentNumber;  // number of that node in the output
};

struct RerootScratch::Work {
  Neighbours adj;
  std::vector<RootStep> stack;
};

RerootScratch::RerootScratch() : work(std::make_unique<Work>()) {}
RerootScratch::~RerootScratch() = default;
RerootScratch::RerootScratch(RerootScratch&&) noexcept = default;
RerootScratch& RerootScratch::operator=(RerootScratch&&) noexcept = default;

EdgeList rootAtFirstTip(EdgeList const& tree) {
  RerootScratch scratch;
  EdgeList out;
  rootAtFirstTip(tree, scratch, out);
  return out;
}

void rootAtFirstTip(EdgeList const& tree, RerootScratch& scratch, EdgeList& out) {
  const int nTip = tree.nTip;
  Neighbours& adj = scratch.work->adj;
  fillNeighbours(tree, adj);
  const bool lengths = !tree.length.empty();
  // Tip 1's neighbour, past a two-neighbour node (then the other side).
  int root = adj.node[adj.first[1]];
  int rootFrom = 1;
  while (degree(adj, root) == 2) {
    const int k = onward(adj, root, rootFrom);
    rootFrom = root;
    root = adj.node[k];
  }
  out.nTip = nTip;
  out.root = nTip + 1;
  out.preorder = true;
  out.parent.clear();
  out.child.clear();
  out.length.clear();
  out.parent.reserve(tree.rows());
  out.child.reserve(tree.rows());
  int lastInner = nTip + 1;
  std::vector<RootStep>& stack = scratch.work->stack;
  stack.clear();
  // The root's neighbours, pushed in reverse so the walk keeps their order.
  for (int k = adj.first[root + 1] - 1; k >= adj.first[root]; --k)
    stack.push_back({k, root, out.root});
  while (!stack.empty()) {
    const RootStep s = stack.back();
    stack.pop_back();
    int v = adj.node[s.slot], from = s.from;
    double length = lengths ? adj.length[s.slot] : 0.0;
    while (v > nTip && degree(adj, v) == 2) {
      const int k = onward(adj, v, from);
      if (lengths) length += adj.length[k];
      from = v;
      v = adj.node[k];
    }
    const int number = v <= nTip ? v : ++lastInner;
    out.parent.push_back(s.parentNumber);
    out.child.push_back(number);
    if (lengths) out.length.push_back(length);
    if (v <= nTip) continue;
    for (int k = adj.first[v + 1] - 1; k >= adj.first[v]; --k)
      if (adj.node[k] != from) stack.push_back({k, v, number});
  }
  out.nNode = lastInner;
}

}  // namespace rooted
