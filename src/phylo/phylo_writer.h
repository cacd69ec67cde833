// The methods' trees as ape phylo objects, built natively: the edge matrix
// numbered as ape's reader numbers a tree in cladewise order, the tip
// labels, and support as node labels.
#ifndef PALVETRA_PHYLO_PHYLO_WRITER_H
#define PALVETRA_PHYLO_PHYLO_WRITER_H

#include <Rcpp.h>

#include <string>
#include <vector>

#include "tree/edge_input.h"

namespace phylo {

// The tree of a method's Newick text of tip numbers 1..nTip: tip t is
// node t, inner nodes are numbered from nTip + 1 in the order their "("
// opens, and one row per node in that order (ape's read.tree numbering).
rooted::EdgeList treeFromNewick(std::string const& text, int nTip);

// A two-child root merged with its first inner child, the other child's
// edge taking both lengths, as ape's unroot does to a tree in cladewise
// order: rows stay cladewise and inner nodes stay numbered in preorder.
void unrootTwoChildRoot(rooted::EdgeList& tree);

// The tree of compatible splits, given as rows of a raw matrix (tips eight
// to a byte, least significant bit first, tip 1 unmarked): each split's
// marked side is a cluster below a root next to tip 1, hanging from the
// smallest cluster that holds it; rows cladewise, children in split order
// then tips in order, inner nodes numbered in preorder.
rooted::EdgeList treeFromSplits(Rcpp::RawMatrix const& splits, int nTip);

// Which element comes second in the phylo list: "Nnode" (as ape's reader
// writes it) or "tip.label".
enum class ElementOrder { countFirst, labelsFirst };

// The phylo object of a tree (rows as given), its node.label `support`
// (one per inner node, nTip + 1 first) and, when given, its edge.length
// (one per row; NaN written as NA).
Rcpp::List phyloObject(rooted::EdgeList const& tree, Rcpp::CharacterVector const& labels,
                       std::vector<double> const& support, ElementOrder order,
                       std::vector<double> const* lengths = nullptr);

}  // namespace phylo

#endif
