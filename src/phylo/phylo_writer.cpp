#include "phylo/phylo_writer.h"

#include "tree/edge_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace phylo {

rooted::EdgeList treeFromNewick(std::string const& text, int nTip) {
  rooted::EdgeList tree;
  tree.nTip = nTip;
  tree.root = nTip + 1;
  std::vector<int> open;
  int lastInner = nTip;
  auto fail = [&] {
    Rcpp::stop("Internal error: a consensus method wrote the malformed tree \"%s\"",
               text.size() > 200 ? text.substr(0, 200) + "..." : text);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      const int node = ++lastInner;
      if (!open.empty()) {
        tree.parent.push_back(open.back());
        tree.child.push_back(node);
      } else if (node != tree.root) {
        fail();
      }
      open.push_back(node);
    } else if (c == ')') {
      if (open.empty()) fail();
      open.pop_back();
    } else if (c >= '0' && c <= '9') {
      long tip = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9' && tip <= nTip)
        tip = 10 * tip + (text[i++] - '0');
      --i;
      if (open.empty() || tip < 1 || tip > nTip) fail();
      tree.parent.push_back(open.back());
      tree.child.push_back(static_cast<int>(tip));
    } else if (c != ',') {
      fail();
    }
  }
  if (!open.empty() || lastInner == nTip) fail();
  tree.nNode = lastInner;
  return tree;
}

void unrootTwoChildRoot(rooted::EdgeList& tree) {
  std::vector<int> rootRows;
  for (int r = 0; r < tree.rows(); ++r)
    if (tree.parent[r] == tree.root) rootRows.push_back(r);
  if (rootRows.size() != 2) return;
  int gone = rootRows[0], kept = rootRows[1];
  if (tree.child[gone] <= tree.nTip) std::swap(gone, kept);
  const int merged = tree.child[gone];
  if (merged <= tree.nTip) return;
  const bool lengths = !tree.length.empty();
  if (lengths) tree.length[kept] += tree.length[gone];
  tree.parent.erase(tree.parent.begin() + gone);
  tree.child.erase(tree.child.begin() + gone);
  if (lengths) tree.length.erase(tree.length.begin() + gone);
  auto renumber = [&](int& v) {
    if (v == merged) v = tree.root;
    else if (v > merged) --v;
  };
  for (int& v : tree.parent) renumber(v);
  for (int& v : tree.child) renumber(v);
  --tree.nNode;
}

rooted::EdgeList treeFromSplits(Rcpp::RawMatrix const& splits, int nTip) {
  const int k = splits.nrow();
  const int bytes = splits.ncol();
  const int root = nTip + 1;
  auto holds = [&](int s, int tip) {
    const int bit = tip - 1;
    return bit / 8 < bytes && ((splits(s, bit / 8) >> (bit % 8)) & 1);
  };
  std::vector<std::vector<int>> tips(k);
  for (int s = 0; s < k; ++s)
    for (int t = 1; t <= nTip; ++t)
      if (holds(s, t)) tips[s].push_back(t);
  // Larger clusters first: each then hangs from the smallest placed one
  // that holds its tips, which is the one its first tip was last put in.
  std::vector<int> order(k);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return tips[a].size() > tips[b].size(); });
  std::vector<int> holder(static_cast<std::size_t>(nTip) + 1, root);
  std::vector<int> parent(k, root);
  for (int s : order) {
    if (tips[s].empty()) continue;
    parent[s] = holder[tips[s].front()];
    for (int t : tips[s]) holder[t] = root + 1 + s;
  }
  rooted::EdgeList tree;
  tree.nTip = nTip;
  tree.root = root;
  tree.nNode = root + k;
  tree.preorder = false;
  for (int s = 0; s < k; ++s) {
    tree.parent.push_back(parent[s]);
    tree.child.push_back(root + 1 + s);
  }
  for (int t = 1; t <= nTip; ++t) {
    tree.parent.push_back(holder[t]);
    tree.child.push_back(t);
  }
  rooted::putCladewise(tree);
  rooted::numberInnerNodes(tree);
  return tree;
}

Rcpp::List phyloObject(rooted::EdgeList const& tree, Rcpp::CharacterVector const& labels,
                       std::vector<double> const& support, ElementOrder order,
                       std::vector<double> const* lengths) {
  const int m = tree.rows();
  Rcpp::IntegerMatrix edge(m, 2);
  std::copy(tree.parent.begin(), tree.parent.end(), edge.begin());
  std::copy(tree.child.begin(), tree.child.end(), edge.begin() + m);
  Rcpp::IntegerVector nNode = Rcpp::IntegerVector::create(tree.nNode - tree.nTip);
  Rcpp::NumericVector nodeLabel(support.begin(), support.end());
  Rcpp::List out =
      order == ElementOrder::countFirst
          ? Rcpp::List::create(Rcpp::Named("edge") = edge, Rcpp::Named("Nnode") = nNode,
                               Rcpp::Named("tip.label") = labels,
                               Rcpp::Named("node.label") = nodeLabel)
          : Rcpp::List::create(Rcpp::Named("edge") = edge, Rcpp::Named("tip.label") = labels,
                               Rcpp::Named("Nnode") = nNode,
                               Rcpp::Named("node.label") = nodeLabel);
  if (lengths) {
    // ape's place for the lengths: right after the edge matrix
    Rcpp::NumericVector length(lengths->begin(), lengths->end());
    for (double& l : length)
      if (std::isnan(l)) l = NA_REAL;
    Rcpp::CharacterVector names = out.names();
    Rcpp::List with(out.size() + 1);
    Rcpp::CharacterVector withNames(out.size() + 1);
    with[0] = out[0];
    withNames[0] = names[0];
    with[1] = length;
    withNames[1] = "edge.length";
    for (R_xlen_t i = 1; i < out.size(); ++i) {
      with[i + 1] = out[i];
      withNames[i + 1] = names[i];
    }
    with.names() = withNames;
    out = with;
  }
  out.attr("class") = "phylo";
  out.attr("order") = "cladewise";
  return out;
}

}  // namespace phylo
