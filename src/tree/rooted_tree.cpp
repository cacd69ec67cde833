#include "tree/rooted_tree.h"

#include <algorithm>
#include <utility>

namespace rooted {

namespace {

// Sizes arrays from counts in size_t so that a count near INT_MAX cannot wrap.
std::size_t slots(int count) { return static_cast<std::size_t>(count) + 5; }

}  // namespace

Tree::Tree(int nTip_, int nNode_)
    : nTip(nTip_),
      nNode(nNode_),
      leafNode(slots(nTip_), 0),
      leafRank(slots(nTip_), 0),
      clusterLeft(slots(nTip_), 0),
      clusterRight(slots(nTip_), 0),
      clusterNode(slots(nTip_), -1),
      rowFlag(slots(nTip_), 0),
      label(slots(nNode_), 0),
      leafCount(slots(nNode_), 0),
      minRank(slots(nNode_), 0),
      maxRank(slots(nNode_), 0),
      parent(slots(nNode_), -1),
      nodeMark(slots(nNode_), -1),
      children(slots(nNode_)) {}

void Tree::precompute() {
  std::vector<unsigned char> seen(slots(nTip), 0);
  std::fill(leafRank.begin(), leafRank.end(), 0);
  std::fill(leafCount.begin(), leafCount.end(), 0);
  std::fill(clusterNode.begin(), clusterNode.end(), -1);
  for (int v = 0; v < nNode; ++v) {
    minRank[v] = nNode + 5;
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
    if (tip > 0 && !seen[tip]) {
      ++counter;
      minRank[v] = maxRank[v] = counter;
      leafRank[tip] = counter;
      leafCount[v] = 1;
      seen[tip] = 1;
    }
    int next = top.second + 1;
    if (next < static_cast<int>(children[v].size())) {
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
    field->assign(slots(nTip), 0);
  tree.clusterNode.assign(slots(nTip), -1);
  tree.rowFlag.assign(slots(nTip), 0);
  for (auto* field : {&tree.label, &tree.leafCount, &tree.minRank, &tree.maxRank})
    field->assign(slots(nNode), 0);
  tree.parent.assign(slots(nNode), -1);
  tree.nodeMark.assign(slots(nNode), -1);
  tree.children.resize(slots(nNode));
  for (auto& kids : tree.children) kids.clear();
}

void buildTreeFromEdge(Rcpp::IntegerMatrix const& edge, int nTip, Tree& tree) {
  const int m = edge.nrow();
  const int* cell = edge.begin();
  int nNode = 0;
  for (R_xlen_t k = 0; k < 2 * static_cast<R_xlen_t>(m); ++k)
    nNode = std::max(nNode, cell[k]);

  resetTree(tree, nTip, nNode);
  for (int i = 1; i <= nTip; ++i) {
    tree.label[i - 1] = i;
    tree.leafNode[i] = i - 1;
  }
  if (m == 0) return;  // root 0, no edges
  for (int r = 0; r < m; ++r) {
    int p = cell[r] - 1;
    int c = cell[r + m] - 1;
    tree.children[p].push_back(c);
    tree.parent[c] = p;
  }
  tree.root = cell[0] - 1;
  tree.parent[tree.root] = -1;
}

Tree buildTreeFromEdge(Rcpp::IntegerMatrix const& edge, int nTip) {
  Tree tree(nTip, 0);
  buildTreeFromEdge(edge, nTip, tree);
  return tree;
}

}  // namespace rooted
