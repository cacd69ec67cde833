#include "bhv/bhv_tree.h"

#include <cstddef>

namespace bhv {

namespace {

// Edges this short are treated as absent.
constexpr double kNoLength = 1e-10;

}  // namespace

void checkTreeInput(Rcpp::IntegerMatrix const& membership,
                    Rcpp::NumericVector const& lengths,
                    Rcpp::NumericVector const& leaf, char const* routine,
                    int treeNumber) {
  if (lengths.size() < membership.nrow())
    Rcpp::stop("%s: tree %d: %d split length(s) for %d membership row(s)",
               routine, treeNumber, static_cast<int>(lengths.size()),
               membership.nrow());
  if (membership.ncol() < leaf.size())
    Rcpp::stop(
        "%s: tree %d: the membership matrix has %d column(s) but there are "
        "%d tips (leaf lengths)",
        routine, treeNumber, membership.ncol(), static_cast<int>(leaf.size()));
}

Tree treeFromR(Rcpp::IntegerMatrix const& membership,
               Rcpp::NumericVector const& lengths,
               Rcpp::NumericVector const& leaf) {
  Tree tree;
  tree.nTip = static_cast<int>(leaf.size());
  tree.nWords = wordsFor(tree.nTip);
  tree.leafLengths.assign(leaf.begin(), leaf.end());

  const int m = membership.nrow();
  int const* cell = membership.begin();
  std::vector<int> kept;  // rows that become splits
  for (int i = 0; i < m; ++i) {
    if (!(lengths[i] <= kNoLength)) kept.push_back(i);  // NaN is kept
  }
  tree.splits.resize(kept.size());
  for (std::size_t s = 0; s < kept.size(); ++s) {
    tree.splits[s].bits.assign(tree.nWords, 0);
    tree.splits[s].length = lengths[kept[s]];
  }
  // Column by column, as R stores the matrix; a tip is marked when the
  // nonzero-ness of its entry differs from tip 1's.
  for (int j = 0; j < tree.nTip; ++j) {
    int const* column = cell + static_cast<std::size_t>(j) * m;
    const Word bit = Word{1} << (j % 64);
    for (std::size_t s = 0; s < kept.size(); ++s) {
      const int i = kept[s];
      if ((column[i] != 0) != (cell[i] != 0)) tree.splits[s].bits[j / 64] |= bit;
    }
  }
  return tree;
}

Rcpp::List treeToR(Tree const& tree) {
  const int s = static_cast<int>(tree.splits.size());
  Rcpp::IntegerMatrix membership(s, tree.nTip);  // zero-filled
  Rcpp::NumericVector lengths(s);
  for (int i = 0; i < s; ++i) {
    SplitBits const& bits = tree.splits[i].bits;
    for (int j = 0; j < tree.nTip; ++j) {
      if ((bits[j / 64] >> (j % 64)) & 1u)
        membership[i + static_cast<std::size_t>(j) * s] = 1;
    }
    lengths[i] = tree.splits[i].length;
  }
  Rcpp::NumericVector leaf(tree.leafLengths.begin(), tree.leafLengths.end());
  return Rcpp::List::create(Rcpp::Named("membership") = membership,
                            Rcpp::Named("lengths") = lengths,
                            Rcpp::Named("leaf") = leaf);
}

}  // namespace bhv
