#include "phylo/split_matrices.h"

#include "entry/interrupt_poll.h"
#include "platform/bit_count.h"

#include <cstdint>

namespace phylo {

namespace {

// The tips below every node as 64-bit words (tip t is bit t - 1), from the
// rows read backwards; w words per node.
void tipSets(rooted::EdgeList const& tree, int w, std::vector<std::uint64_t>& below) {
  below.assign((static_cast<std::size_t>(tree.nNode) + 1) * w, 0);
  for (int t = 1; t <= tree.nTip; ++t)
    below[static_cast<std::size_t>(t) * w + (t - 1) / 64] |= std::uint64_t{1} << ((t - 1) % 64);
  for (int r = tree.rows() - 1; r >= 0; --r) {
    std::uint64_t* to = &below[static_cast<std::size_t>(tree.parent[r]) * w];
    std::uint64_t const* from = &below[static_cast<std::size_t>(tree.child[r]) * w];
    for (int i = 0; i < w; ++i) to[i] |= from[i];
  }
}

}  // namespace

Rcpp::List splitMatrices(std::vector<rooted::EdgeList> const& trees) {
  Rcpp::List out(trees.size());
  std::vector<std::uint64_t> below;
  std::vector<int> rowOf;
  entry::InterruptPoll poll;
  for (std::size_t k = 0; k < trees.size(); ++k) {
    rooted::EdgeList const& tree = trees[k];
    const int n = tree.nTip;
    const int w = (n + 63) / 64;
    const int bytes = (n + 7) / 8;
    tipSets(tree, w, below);
    std::vector<int> rootInner;
    int rootChildren = 0;
    for (int r = 0; r < tree.rows(); ++r)
      if (tree.parent[r] == tree.root) {
        ++rootChildren;
        if (tree.child[r] > n) rootInner.push_back(tree.child[r]);
      }
    const int twin = rootChildren == 2 && rootInner.size() == 2 ? rootInner[1] : 0;
    rowOf.clear();
    for (int v = n + 1; v <= tree.nNode; ++v) {
      if (v == tree.root || v == twin) continue;
      std::uint64_t const* set = &below[static_cast<std::size_t>(v) * w];
      const int size = platform::split_bit_count(set, w);
      if (size > 1 && size < n - 1) rowOf.push_back(v);
    }
    const int rows = static_cast<int>(rowOf.size());
    Rcpp::RawMatrix splits(rows, bytes);
    for (int i = 0; i < rows; ++i) {
      std::uint64_t const* set = &below[static_cast<std::size_t>(rowOf[i]) * w];
      for (int b = 0; b < bytes; ++b)
        splits(i, b) = static_cast<Rbyte>(set[b / 8] >> (8 * (b % 8)));
    }
    out[k] = splits;
    poll.add(static_cast<std::int64_t>(tree.rows()) * w);
  }
  return out;
}

}  // namespace phylo
