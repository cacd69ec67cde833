// Distance and point on the geodesic between two trees given as R triples.
// A distance with a NaN or infinite length is NaN or Inf; a tree on the
// geodesic needs finite lengths and input trees that are trees.
#include "bhv/bhv_tree.h"
#include "bhv/geodesic.h"
#include "bhv/tree_space.h"

#include <cmath>

namespace {

// The order is the caller's: first supplies the A side of the geodesic and t = 0, second the B
// side and t = 1.
struct TreePair {
  bhv::Tree first, second;
};

// Input checks come before conversion; returnsTree adds a finite-length check before it and a
// split compatibility check after it, as the latter takes a built Tree.
TreePair readPair(Rcpp::IntegerMatrix const& membership1,
                  Rcpp::NumericVector const& lengths1,
                  Rcpp::NumericVector const& leaf1,
                  Rcpp::IntegerMatrix const& membership2,
                  Rcpp::NumericVector const& lengths2,
                  Rcpp::NumericVector const& leaf2, char const* routine,
                  bool returnsTree) {
  bhv::checkTreeInput(membership1, lengths1, leaf1, routine, 1);
  bhv::checkTreeInput(membership2, lengths2, leaf2, routine, 2);
  if (returnsTree) {
    bhv::checkFiniteLengths(lengths1, membership1.nrow(), leaf1, routine, 1);
    bhv::checkFiniteLengths(lengths2, membership2.nrow(), leaf2, routine, 2);
  }
  // buildGeodesic needs equal tip counts, and treeAt later reads both leaf vectors up to a single
  // nTip, so a shorter second one would be overrun.
  if (leaf1.size() != leaf2.size())
    Rcpp::stop("%s: tree 1 has %d tips but tree 2 has %d (leaf lengths)",
               routine, static_cast<int>(leaf1.size()),
               static_cast<int>(leaf2.size()));
  TreePair trees{bhv::treeFromR(membership1, lengths1, leaf1),
                 bhv::treeFromR(membership2, lengths2, leaf2)};
  if (returnsTree) {
    entry::InterruptPoll poll;
    bhv::checkCompatibleSplits(trees.first, routine, 1, poll);
    bhv::checkCompatibleSplits(trees.second, routine, 2, poll);
  }
  return trees;
}

}  // namespace

double cpp_bhv_distance(Rcpp::IntegerMatrix membership1,
                        Rcpp::NumericVector lengths1,
                        Rcpp::NumericVector leaf1,
                        Rcpp::IntegerMatrix membership2,
                        Rcpp::NumericVector lengths2,
                        Rcpp::NumericVector leaf2) {
  // Passing false skips the finite-length and compatibility checks, so a NaN or infinite length
  // reaches the distance instead of stopping the call.
  const TreePair trees = readPair(membership1, lengths1, leaf1, membership2,
                                  lengths2, leaf2, "cpp_bhv_distance", false);
  return bhv::geodesicDistance(trees.first, trees.second);
}

Rcpp::List cpp_bhv_tree_at(Rcpp::IntegerMatrix membership1,
                           Rcpp::NumericVector lengths1,
                           Rcpp::NumericVector leaf1,
                           Rcpp::IntegerMatrix membership2,
                           Rcpp::NumericVector lengths2,
                           Rcpp::NumericVector leaf2, double t) {
  char const* const routine = "cpp_bhv_tree_at";
  // A NaN t would fail each comparison in treeAt and give NaN leaf lengths with no splits. Finite
  // values outside [0, 1] pass: at t = 1.5 a common edge of 2 in tree 1 and 3 in tree 2 becomes 2
  // * -0.5 + 3 * 1.5 = 3.5.
  if (!std::isfinite(t))
    Rcpp::stop("%s: t is %s; give a finite fraction of the geodesic", routine,
               std::isnan(t) ? "NaN" : "infinite");
  const TreePair trees = readPair(membership1, lengths1, leaf1, membership2,
                                  lengths2, leaf2, routine, true);
  const bhv::Geodesic g = bhv::buildGeodesic(trees.first, trees.second);
  // Tree 1's nTip and nWords serve for the result because readPair has already matched the leaf
  // counts.
  return bhv::treeToR(bhv::treeAt(g, t, trees.first.nTip, trees.first.nWords));
}
