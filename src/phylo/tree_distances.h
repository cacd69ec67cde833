// Distances between ape trees other than the tree-space ones.
#ifndef PALVETRA_PHYLO_TREE_DISTANCES_H
#define PALVETRA_PHYLO_TREE_DISTANCES_H

#include <Rcpp.h>

#include <string>

// The Robinson-Foulds distances of every pair of the trees, in the order of
// an R dist object: splits (rooted FALSE) or clusters (TRUE; NA: TRUE when
// ape calls every tree rooted). Errors name `caller`.
Rcpp::NumericVector rfDistancesPhyloCpp(SEXP trees, SEXP rooted, std::string caller);

#endif
