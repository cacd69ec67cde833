// Trees of BHV tree space: weighted splits, read from and written to the R
// triple (membership matrix, split lengths, leaf lengths).
#ifndef PALVETRA_BHV_BHV_TREE_H
#define PALVETRA_BHV_BHV_TREE_H

#include <Rcpp.h>

#include "entry/interrupt_poll.h"

#include <cstdint>
#include <vector>

namespace bhv {

using Word = std::uint64_t;

// The tips on the side away from tip 1, 64 to a word: tip j (1-based) is
// bit (j - 1) % 64 of word (j - 1) / 64.
using SplitBits = std::vector<Word>;

struct Split {
  SplitBits bits;
  double length;
};

struct Tree {
  std::vector<Split> splits;  // in membership row order
  std::vector<double> leafLengths;
  int nTip;
  int nWords;
};

inline int wordsFor(int nTip) { return (nTip + 63) / 64; }

// Edges this short are treated as absent.
constexpr double kNoLength = 1e-10;

// Stops with "<routine>: tree <k>: <problem>" unless the triple can be read
// without running past a vector: a split length for every membership row
// and a membership column for every tip (the tips are counted by leaf, and
// there is at least one), with no NA among the tips' columns.
void checkTreeInput(Rcpp::IntegerMatrix const& membership,
                    Rcpp::NumericVector const& lengths,
                    Rcpp::NumericVector const& leaf, char const* routine,
                    int treeNumber);

// Stops with "<routine>: tree <k>: ..." when a split that would be read
// (length above 1e-10, or NaN) or a leaf length is not finite: a point of
// tree space the routine returns must have real lengths.
void checkFiniteLengths(Rcpp::NumericVector const& lengths, int nRows,
                        Rcpp::NumericVector const& leaf, char const* routine,
                        int treeNumber);

// Stops with "<routine>: tree <k> is not a tree: ..." unless the splits are
// pairwise compatible; a routine that returns points of tree space checks
// its input trees, so that the points it returns are trees.
void checkCompatibleSplits(Tree const& tree, char const* routine, int treeNumber,
                           entry::InterruptPoll& poll);

// Rows of length 1e-10 or less are dropped; the others become splits in row
// order, rows with the same split merged into one at the first row's place
// with the sum of their lengths. The caller guarantees the shapes that
// checkTreeInput checks.
Tree treeFromR(Rcpp::IntegerMatrix const& membership,
               Rcpp::NumericVector const& lengths,
               Rcpp::NumericVector const& leaf);

// The list "membership" (a 1 marks the side away from tip 1), "lengths",
// "leaf".
Rcpp::List treeToR(Tree const& tree);

// Reads a tree set given as three parallel lists, each tree checked as
// checkTreeInput checks it. With nTip >= 0 every tree must have nTip tips,
// otherwise as many as tree 1. A routine that returns points of tree space
// passes `returnsTrees`, which also refuses non-finite lengths and crossing
// splits. Without it the checked trees are read on nThreads OpenMP threads
// (1: R's thread only). Raw membership matrices are read in place.
std::vector<Tree> readTreeList(Rcpp::List const& memberships,
                               Rcpp::List const& lengths,
                               Rcpp::List const& leaves, char const* routine,
                               int nTip, bool returnsTrees, int nThreads = 1);

}  // namespace bhv

#endif
