// The one gate through which ape trees reach the methods: a list of phylo
// objects (or a multiPhylo, its labels kept once in "TipLabel") read once,
// each tree checked, its tips matched by label to one order.
#ifndef PALVETRA_PHYLO_PHYLO_READER_H
#define PALVETRA_PHYLO_PHYLO_READER_H

#include <Rcpp.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "tree/edge_input.h"

namespace phylo {

struct ReadOptions {
  // Each tree must carry one finite length of 0 or more per edge; they
  // come with its rows (EdgeList::length).
  bool lengths = false;
  // Without `lengths`: the lengths are read as with it when every tree
  // carries an edge.length element, and left out (TreeSet::lengths false)
  // when some tree has none.
  bool lengthsIfAll = false;
  // Each tree's root.edge, when it has one, must be finite and 0 or more.
  bool rootEdges = false;
  // Single-child nodes stay, with their rows and lengths; rows stay in the
  // tree's own order. Otherwise they are collapsed as ape's
  // collapse.singles does and the rows put in cladewise order.
  bool keepSingles = false;
  // A tree whose checked rows are what R holds (an integer edge matrix in
  // cladewise order, double lengths, the shared labels, nothing collapsed)
  // is not copied: rowsOf reads it from R, which keeps it for the call.
  bool leaveRowsInR = false;
};

// Where R holds a tree's rows: parents then children in cell[0..2 rows),
// lengths (or null) in length[0..rows).
struct StoredRows {
  int const* cell = nullptr;
  double const* length = nullptr;
  int rows = 0;
};

struct TreeSet {
  // Tip t of every tree is labels[t - 1]: tree 1's labels, or the shared
  // "TipLabel" of a multiPhylo, as R holds them.
  Rcpp::CharacterVector labels;
  std::vector<rooted::EdgeList> trees;
  std::vector<double> rootEdge;    // with rootEdges: each tree's, 0 if none
  std::vector<char> declaredRooted;  // ape::is.rooted of each tree
  bool lengths = false;  // the rows of every tree carry their lengths
  // With leaveRowsInR, per tree: where R holds its rows (cell null for a
  // tree whose rows were copied); trees[k] then has its sizes and root but
  // no rows.
  std::vector<StoredRows> stored;

  int nTip() const { return static_cast<int>(labels.size()); }
  bool inR(std::size_t k) const { return !stored.empty() && stored[k].cell != nullptr; }
  int rows(std::size_t k) const { return inR(k) ? stored[k].rows : trees[k].rows(); }
};

// Tree k of the set: trees[k], or its rows read from R into `scratch`
// (without `lengths`, and then without its lengths).
rooted::EdgeList const& rowsOf(TreeSet const& set, std::size_t k, rooted::EdgeList& scratch,
                               bool lengths = true);
// Asks for tree k's rows (and lengths) from memory, ahead of rowsOf.
void prefetchRows(TreeSet const& set, std::size_t k, bool lengths);

// Reads every element of `trees` (an R list), or stops with
// "<caller>: tree <k>: <problem>" (or "<caller>: tree <k> <problem>") for
// the first tree that is not a sound phylo on the shared labels.
TreeSet readPhyloTrees(SEXP trees, char const* caller, ReadOptions const& options);

// Reads them the same way, but hands them on in batches of about batchRows
// rows: take(set, first) gets each batch in order, `first` the index (from
// 0) in `trees` of its first tree, set.labels (and set.lengths) the same
// for every batch; the trees are dropped after each. So a pass over a large
// list holds no more than a batch of checked trees.
void readPhyloBatches(SEXP trees, char const* caller, ReadOptions const& options,
                      std::size_t batchRows,
                      std::function<void(TreeSet& set, std::size_t first)> const& take);

// One tree that results go back onto by its node numbers (an annotated or
// reference tree): read as readPhyloTrees reads it, its messages naming it
// `name` ("tree", "the reference tree") rather than "tree 1", and its inner
// nodes numbered as ape numbers them, nTip + 1 to nTip + Nnode.
TreeSet readOwnTree(SEXP tree, char const* caller, char const* name,
                    ReadOptions const& options);

// Whether the methods take each root as stored: `rooted` TRUE or FALSE as
// given, NA when ape calls every tree rooted. TRUE on trees ape calls
// unrooted is kept, with a warning naming the first.
bool useRoots(SEXP rooted, TreeSet const& set, char const* caller);
// The same from `rooted`'s flag (TRUE, FALSE, NA) and the number (from 1)
// of the first tree ape calls unrooted, 0 for none.
bool useRoots(int flag, std::size_t firstUnrooted, char const* caller);

}  // namespace phylo

#endif
