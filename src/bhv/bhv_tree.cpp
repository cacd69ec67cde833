#include "bhv/bhv_tree.h"
#include "bhv/split_layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

namespace bhv {

namespace {

// Bit j of word[i] is set when entry (i, 64 * w + j) is nonzero. Columns are
// read eight at a time, as R stores the matrix column by column. Cells are
// R's integers, or raw bytes, which hold the same marks in a quarter of the
// memory and are read without a copy.
template <typename Cell>
void nonzeroWord(Cell const* cell, int m, int nTip, int w, std::vector<Word>& word) {
  std::fill(word.begin(), word.end(), 0);
  const int last = std::min(nTip, 64 * (w + 1));
  int j = 64 * w;
  for (; j + 8 <= last; j += 8) {
    Cell const* c = cell + static_cast<std::size_t>(j) * m;
    const unsigned shift = j % 64;
    for (int i = 0; i < m; ++i, ++c) {
      const Word eight = Word(c[0] != 0) | Word(c[m] != 0) << 1 |
                         Word(c[2 * m] != 0) << 2 | Word(c[3 * m] != 0) << 3 |
                         Word(c[4 * m] != 0) << 4 | Word(c[5 * m] != 0) << 5 |
                         Word(c[6 * m] != 0) << 6 | Word(c[7 * m] != 0) << 7;
      word[i] |= eight << shift;
    }
  }
  for (; j < last; ++j) {
    Cell const* column = cell + static_cast<std::size_t>(j) * m;
    for (int i = 0; i < m; ++i) word[i] |= Word(column[i] != 0) << (j % 64);
  }
}

void checkShape(int nRow, int nCol, Rcpp::NumericVector const& lengths,
                Rcpp::NumericVector const& leaf, char const* routine,
                int treeNumber) {
  if (leaf.size() == 0)
    Rcpp::stop("%s: tree %d has no tips (its leaf lengths are empty)", routine,
               treeNumber);
  if (lengths.size() < nRow)
    Rcpp::stop("%s: tree %d: %d split length(s) for %d membership row(s)",
               routine, treeNumber, static_cast<int>(lengths.size()), nRow);
  if (nCol < leaf.size())
    Rcpp::stop(
        "%s: tree %d: the membership matrix has %d column(s) but there are "
        "%d tips (leaf lengths)",
        routine, treeNumber, nCol, static_cast<int>(leaf.size()));
}

// Touches no R object, so that worker threads can run it.
template <typename Cell>
Tree treeFromCells(Cell const* cell, int m, double const* lengths,
                   double const* leaf, int nTip) {
  Tree tree;
  tree.nTip = nTip;
  tree.nWords = wordsFor(tree.nTip);
  tree.leafLengths.assign(leaf, leaf + nTip);

  std::vector<std::vector<Word>> rowBits(m, std::vector<Word>(tree.nWords, 0));
  std::vector<Word> word(m);
  for (int w = 0; w < tree.nWords; ++w) {
    nonzeroWord(cell, m, tree.nTip, w, word);
    const int bitsInWord = std::min(64, tree.nTip - 64 * w);
    const Word inWord = bitsInWord == 64 ? ~Word{0} : (Word{1} << bitsInWord) - 1;
    // keep the side away from tip 1: flip rows that mark tip 1
    for (int i = 0; i < m; ++i) rowBits[i][w] = cell[i] != 0 ? word[i] ^ inWord : word[i];
  }
  std::vector<int> kept;
  kept.reserve(m);
  for (int i = 0; i < m; ++i) {
    if (!(lengths[i] <= kNoLength)) kept.push_back(i);  // NaN is kept
  }
  // Rows with the same split are one edge cut into pieces (a chain of
  // single-child nodes, or the two edges at a bifurcating root): the split
  // keeps the first row's place and the sum of the rows' lengths.
  std::vector<int> byBits = kept;
  std::sort(byBits.begin(), byBits.end(), [&rowBits](int i, int j) {
    return rowBits[i] < rowBits[j] || (rowBits[i] == rowBits[j] && i < j);
  });
  std::vector<int> firstOf(m, -1);
  std::vector<double> total(m, 0.0);
  for (std::size_t g = 0; g < byBits.size();) {
    const int first = byBits[g];
    double sum = 0;
    std::size_t h = g;
    for (; h < byBits.size() && rowBits[byBits[h]] == rowBits[first]; ++h)
      sum += lengths[byBits[h]];
    firstOf[first] = first;
    total[first] = sum;
    g = h;
  }
  tree.splits.reserve(kept.size());
  for (int i : kept) {
    if (firstOf[i] == i) tree.splits.push_back({std::move(rowBits[i]), total[i]});
  }
  return tree;
}

}  // namespace

void checkTreeInput(Rcpp::IntegerMatrix const& membership,
                    Rcpp::NumericVector const& lengths,
                    Rcpp::NumericVector const& leaf, char const* routine,
                    int treeNumber) {
  checkShape(membership.nrow(), membership.ncol(), lengths, leaf, routine, treeNumber);
  // An NA would be read as a mark, putting the tip on a side nobody chose.
  const std::size_t m = membership.nrow();
  int const* cell = membership.begin();
  for (std::size_t k = 0; k < m * static_cast<std::size_t>(leaf.size()); ++k) {
    if (cell[k] == NA_INTEGER)
      Rcpp::stop("%s: tree %d: membership row %d, column %d is NA", routine,
                 treeNumber, static_cast<int>(k % m) + 1, static_cast<int>(k / m) + 1);
  }
}

void checkFiniteLengths(Rcpp::NumericVector const& lengths, int nRows,
                        Rcpp::NumericVector const& leaf, char const* routine,
                        int treeNumber) {
  for (int i = 0; i < nRows; ++i) {
    // rows of 1e-10 or less, -Inf included, are read as absent edges
    if (!(lengths[i] <= kNoLength) && !std::isfinite(lengths[i]))
      Rcpp::stop("%s: tree %d: split length %d is %s; lengths must be finite",
                 routine, treeNumber, i + 1, std::isnan(lengths[i]) ? "NaN" : "Inf");
  }
  for (R_xlen_t j = 0; j < leaf.size(); ++j) {
    if (!std::isfinite(leaf[j]))
      Rcpp::stop("%s: tree %d: the leaf length of tip %d is %s; lengths must be "
                 "finite",
                 routine, treeNumber, static_cast<int>(j) + 1,
                 std::isnan(leaf[j]) ? "NaN" : (leaf[j] > 0 ? "Inf" : "-Inf"));
  }
}

Tree treeFromR(Rcpp::IntegerMatrix const& membership,
               Rcpp::NumericVector const& lengths,
               Rcpp::NumericVector const& leaf) {
  return treeFromCells(membership.begin(), membership.nrow(), lengths.begin(),
                       leaf.begin(), static_cast<int>(leaf.size()));
}

namespace {

// "{2,3,5}", with at most a dozen tips written out.
std::string tipSet(SplitBits const& bits, int nTip) {
  std::string text = "{";
  int shown = 0;
  for (int j = 0; j < nTip; ++j) {
    if (!((bits[j / 64] >> (j % 64)) & 1u)) continue;
    if (shown == 12) {
      text += ",...";
      break;
    }
    text += (shown ? "," : "") + std::to_string(j + 1);
    ++shown;
  }
  return text + "}";
}

}  // namespace

void checkCompatibleSplits(Tree const& tree, char const* routine, int treeNumber,
                           entry::InterruptPoll& poll) {
  // Laying the splits out as a hierarchy finds crossing splits in time of
  // the tips per split; only a tree that has some is searched pair by pair,
  // for the first two that cross.
  {
    SplitLayout layout;
    std::vector<int> owner;
    poll.add(static_cast<std::int64_t>(tree.splits.size() * tree.nWords));
    layOutSplits(tree, layout, owner);
    if (layout.nested) return;
  }
  const std::size_t nWords = tree.nWords;
  for (std::size_t x = 0; x < tree.splits.size(); ++x) {
    poll.add(static_cast<std::int64_t>(tree.splits.size() * nWords));
    Word const* a = tree.splits[x].bits.data();
    for (std::size_t y = x + 1; y < tree.splits.size(); ++y) {
      Word const* b = tree.splits[y].bits.data();
      Word aOutsideB = 0, bOutsideA = 0, shared = 0;
      for (std::size_t w = 0; w < nWords; ++w) {
        aOutsideB |= a[w] & ~b[w];
        bOutsideA |= b[w] & ~a[w];
        shared |= a[w] & b[w];
      }
      if (aOutsideB && bOutsideA && shared)
        Rcpp::stop("%s: tree %d is not a tree: its splits %s and %s are "
                   "incompatible (tips on the side away from tip 1)",
                   routine, treeNumber, tipSet(tree.splits[x].bits, tree.nTip).c_str(),
                   tipSet(tree.splits[y].bits, tree.nTip).c_str());
    }
  }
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

std::vector<Tree> readTreeList(Rcpp::List const& memberships,
                               Rcpp::List const& lengths,
                               Rcpp::List const& leaves, char const* routine,
                               int nTip, bool returnsTrees, int nThreads) {
  entry::InterruptPoll poll;
  const R_xlen_t m = memberships.size();
  if (lengths.size() != m || leaves.size() != m)
    Rcpp::stop(
        "%s: the lists of memberships, lengths and leaves have %d, %d and %d "
        "elements",
        routine, static_cast<int>(m), static_cast<int>(lengths.size()),
        static_cast<int>(leaves.size()));
  // Every tree is checked on R's thread first, in order, so the first bad
  // tree is the one named; the checked cells are then read into trees,
  // on threads when asked (and when no check needs the trees themselves).
  struct Cells {
    Rbyte const* bytes;
    int const* ints;
    int nRow;
    double const* lengths;
    double const* leaf;
    int nTip;
  };
  std::vector<Cells> cells(m);
  std::vector<Rcpp::IntegerMatrix> coerced;  // keeps non-raw memberships alive
  std::vector<Rcpp::NumericVector> held;     // and lengths and leaves, perhaps coerced
  int firstTips = -1;
  std::vector<Tree> trees(returnsTrees ? 0 : m);
  for (R_xlen_t i = 0; i < m; ++i) {
    const int number = static_cast<int>(i) + 1;
    const auto leaf = Rcpp::as<Rcpp::NumericVector>(leaves[i]);
    const auto splitLengths = Rcpp::as<Rcpp::NumericVector>(lengths[i]);
    SEXP given = memberships[i];
    // a raw matrix (what the R functions give) is read in place
    const bool raw = TYPEOF(given) == RAWSXP && Rf_isMatrix(given);
    Rcpp::IntegerMatrix membership;
    if (!raw) membership = Rcpp::as<Rcpp::IntegerMatrix>(given);
    const int nRow = raw ? Rf_nrows(given) : membership.nrow();
    if (nTip >= 0 && leaf.size() != nTip)
      Rcpp::stop("%s: tree %d: nTip is %d but the leaf vector has %d lengths",
                 routine, number, nTip, static_cast<int>(leaf.size()));
    if (raw)
      checkShape(nRow, Rf_ncols(given), splitLengths, leaf, routine, number);
    else
      checkTreeInput(membership, splitLengths, leaf, routine, number);
    if (nTip < 0 && i > 0 && leaf.size() != firstTips)
      Rcpp::stop("%s: tree %d has %d tips but tree 1 has %d (leaf lengths)",
                 routine, number, static_cast<int>(leaf.size()), firstTips);
    if (i == 0) firstTips = static_cast<int>(leaf.size());
    if (returnsTrees) {
      checkFiniteLengths(splitLengths, nRow, leaf, routine, number);
      trees.push_back(raw ? treeFromCells(RAW(given), nRow, splitLengths.begin(),
                                          leaf.begin(), static_cast<int>(leaf.size()))
                          : treeFromR(membership, splitLengths, leaf));
      checkCompatibleSplits(trees.back(), routine, number, poll);
      continue;
    }
    if (!raw) coerced.push_back(membership);
    held.push_back(leaf);
    held.push_back(splitLengths);
    cells[i] = {raw ? RAW(given) : nullptr, raw ? nullptr : membership.begin(), nRow,
                splitLengths.begin(), leaf.begin(), static_cast<int>(leaf.size())};
  }
  if (returnsTrees) return trees;

  std::atomic<bool> outOfMemory{false};
#pragma omp parallel for schedule(dynamic) num_threads(nThreads) if (nThreads > 1 && m > 1)
  for (R_xlen_t i = 0; i < m; ++i) {
    if (outOfMemory.load(std::memory_order_relaxed)) continue;
    Cells const& c = cells[i];
    try {
      trees[i] = c.bytes ? treeFromCells(c.bytes, c.nRow, c.lengths, c.leaf, c.nTip)
                         : treeFromCells(c.ints, c.nRow, c.lengths, c.leaf, c.nTip);
    } catch (...) {
      outOfMemory = true;  // reading throws nothing but bad_alloc
    }
  }
  if (outOfMemory) throw std::bad_alloc();
  return trees;
}

}  // namespace bhv
