// Ape trees with edge lengths as BHV triples, for the tree-space functions.
#ifndef PALVETRA_PHYLO_BHV_PHYLO_H
#define PALVETRA_PHYLO_BHV_PHYLO_H

#include <Rcpp.h>

#include <string>

// list(membership, lengths, leaf, labels): the trees read by the phylo
// reader (lengths finite and 0 or more, single-child nodes kept), their
// columns the tips in the byte order of their UTF-8 labels (`labels`), so
// that a tree has the same coordinates whatever the other trees; rooted
// trees have one more column, first, for the root (its pendant edge the
// tree's root.edge). Errors name `caller`.
Rcpp::List bhvTriplesPhyloCpp(SEXP trees, bool rooted, std::string caller);

#endif
