// Support values of a consensus tree, counted over the input trees.
#ifndef PALVETRA_COMPAT_CLADE_SUPPORT_H
#define PALVETRA_COMPAT_CLADE_SUPPORT_H

#include <Rcpp.h>

// For each inner node nTip + k of the consensus edge matrix, element k: the
// number of trees holding its cluster, or its split when `splits` is set
// (a split counts whichever side of it a tree's node holds). The root counts
// every tree.
Rcpp::IntegerVector cladeSupportCpp(Rcpp::List trees, int nTip,
                                    Rcpp::IntegerMatrix consensus, bool splits);

#endif
