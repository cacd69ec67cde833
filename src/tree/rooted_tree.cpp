#include "tree/rooted_tree.h"

#include <algorithm>
#include <utility>

namespace rooted {

namespace {

// Gives node slots from..end their initial values, after sizing the node
// arrays for tree.nNode.
void freshNodes(Tree& tree, std::size_t from) {
  const std::size_t slots = slotCount(tree.nNode);
  for (auto* field : {&tree.label, &tree.leafCount, &tree.minRank, &tree.maxRank,
                      &tree.parent, &tree.nodeMark})
    field->resize(slots);
  tree.children.resize(slots);
  for (std::size_t v = from; v < slots; ++v) {
    tree.label[v] = tree.leafCount[v] = tree.minRank[v] = tree.maxRank[v] = 0;
    tree.parent[v] = tree.nodeMark[v] = -1;
    tree.children[v].clear();
  }
}

}  // namespace

Tree::Tree(int nTip_, int nNode_) { resetTree(*this, nTip_, nNode_); }

void Tree::precompute() {
  std::vector<unsigned char> seen(slotCount(nTip), 0);
  // leafCount is summed with += on the way up, so a repeated call must start from zero.
  // clusterLeft and clusterRight are not cleared: a row is valid only where clusterNode is not -1.
  std::fill(leafRank.begin(), leafRank.end(), 0);
  std::fill(leafCount.begin(), leafCount.end(), 0);
  std::fill(clusterNode.begin(), clusterNode.end(), -1);
  for (int v = 0; v < nNode; ++v) {
    // Above every rank and below every rank, so a subtree without ranked tips leaves its parent's
    // minimum and maximum unchanged.
    minRank[v] = nNode + kSpareSlots;
    maxRank[v] = -1;
    if (label[v] > 0) leafNode[label[v]] = v;
  }

  // (node, position of the child being explored; -1 on entry)
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(root, -1);
  int counter = 0;
  while (!stack.empty()) {
    auto& top = stack.back();
    int v = top.first;
    int tip = label[v];
    // A node comes back to the top of the stack after each child, and seen keeps a label from
    // being ranked twice.
    if (tip > 0 && !seen[tip]) {
      ++counter;
      minRank[v] = maxRank[v] = counter;
      leafRank[tip] = counter;
      leafCount[v] = 1;
      seen[tip] = 1;
    }
    int next = top.second + 1;
    if (next < static_cast<int>(children[v].size())) {
      // Stored before the push, which may reallocate the stack and leave top dangling.
      top.second = next;
      stack.emplace_back(children[v][next], -1);
      continue;
    }
    // An inner node without tips below it (a childless inner node of a
    // malformed matrix) has no cluster, and its ranks are no row.
    if (tip == 0 && leafCount[v] > 0) {
      // A first child files its cluster under its right end, every other
      // node under its left end, so clusters of one tree never share a row.
      bool firstChild = stack.size() > 1 && stack[stack.size() - 2].second == 0;
      // In ((1,2),3) the inner node is a first child with ranks 1..2 and takes row 2, while the
      // root takes row 1 with ranks 1..3.
      int row = firstChild ? maxRank[v] : minRank[v];
      clusterLeft[row] = minRank[v];
      clusterRight[row] = maxRank[v];
      clusterNode[row] = v;
    }
    stack.pop_back();
    if (stack.empty()) break;
    int u = stack.back().first;
    leafCount[u] += leafCount[v];
    minRank[u] = std::min(minRank[u], minRank[v]);
    maxRank[u] = std::max(maxRank[u], maxRank[v]);
  }
}

std::string Tree::newick() const {
  std::string out;
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(root, -1);
  while (!stack.empty()) {
    auto& top = stack.back();
    int v = top.first;
    auto const& kids = children[v];
    if (label[v] != 0) {
      out += std::to_string(label[v]);
      stack.pop_back();
    } else if (top.second == -1) {
      out += '(';
      if (kids.empty()) {
        out += ')';
        stack.pop_back();
      } else {
        top.second = 0;
        stack.emplace_back(kids[0], -1);
      }
    } else if (top.second + 1 < static_cast<int>(kids.size())) {
      out += ',';
      // Copied out because the push may invalidate top.
      int next = ++top.second;
      stack.emplace_back(kids[next], -1);
    } else {
      out += ')';
      stack.pop_back();
    }
  }
  return out;
}

void resetTree(Tree& tree, int nTip, int nNode) {
  tree.nTip = nTip;
  tree.nNode = nNode;
  tree.root = 0;
  for (auto* field : {&tree.leafNode, &tree.leafRank, &tree.clusterLeft,
                      &tree.clusterRight})
    field->assign(slotCount(nTip), 0);
  tree.clusterNode.assign(slotCount(nTip), -1);
  tree.rowFlag.assign(slotCount(nTip), 0);
  freshNodes(tree, 0);
}

void growTree(Tree& tree, int nNode) {
  // The old count marks where fresh slots begin, so the former spare slots are reset too. nNode
  // must not be below it, or slots of dropped nodes would keep their values as spares.
  const int old = tree.nNode;
  tree.nNode = nNode;
  freshNodes(tree, static_cast<std::size_t>(old));
}

void buildTreeFromEdge(EdgeList const& edge, Tree& tree) {
  resetTree(tree, edge.nTip, edge.nNode);
  for (int i = 1; i <= edge.nTip; ++i) {
    tree.label[i - 1] = i;
    tree.leafNode[i] = i - 1;
  }
  // Each row only links two nodes, so the rows may come in any order; numbers no row uses stay
  // without parent or children.
  for (int r = 0; r < edge.rows(); ++r) {
    int p = edge.parent[r] - 1;
    int c = edge.child[r] - 1;
    tree.children[p].push_back(c);
    tree.parent[c] = p;
  }
  tree.root = edge.root - 1;
  tree.parent[tree.root] = -1;
}

Tree buildTreeFromEdge(EdgeList const& edge) {
  Tree tree(edge.nTip, 0);
  buildTreeFromEdge(edge, tree);
  return tree;
}

std::string starNewick(int nTip) {
  std::string out = "(";
  for (int t = 1; t <= nTip; ++t) {
    if (t > 1) out += ',';
    out += std::to_string(t);
  }
  return out + ")";
}

}  // namespace rooted
