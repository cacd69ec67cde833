// Unrooted trees as rooted ones whose clusters are splits.
#ifndef PALVETRA_COMPAT_FIRST_TIP_ROOT_H
#define PALVETRA_COMPAT_FIRST_TIP_ROOT_H

#include <Rcpp.h>

// Each tree of the list, its root ignored, rooted again at the node next to
// tip 1: an edge matrix in preorder, root nTip + 1, inner nodes numbered in
// preorder, with no two-neighbour node left (a two-child root disappears).
// Its clusters are then the sides of its splits away from tip 1. Needs
// nTip >= 3.
Rcpp::List rootAtFirstTipCpp(Rcpp::List trees, int nTip);

#endif
