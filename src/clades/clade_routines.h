// The routines behind the posterior summaries in R: each reads the sample
// once (edge matrices, their lengths and each tree's run) and returns one
// reading of its clade table.
#ifndef PALVETRA_CLADES_CLADE_ROUTINES_H
#define PALVETRA_CLADES_CLADE_ROUTINES_H

#include <Rcpp.h>

// Arguments shared by the routines: `trees`, edge matrices on the tips
// 1..nTip; `lengths`, one numeric vector per tree (an empty list: no
// lengths); `run`, each tree's run, 1..R with every run present; `rooted`
// TRUE, FALSE or NA (rooted when every tree's root has at most two
// children), returned as decided in "rooted".

// The non-trivial clusters (splits when not `rooted`), most frequent first
// (then in the order met): "pattern" (one character per tip, '*' on the
// cluster's side), "count" (an integer matrix, one column per run), and
// "trees" (the trees of each run).
Rcpp::List cladeCountsCpp(Rcpp::List trees, int nTip, Rcpp::IntegerVector run, int rooted);

// The majority-rule tree: "edge" (rows in depth-first preorder, inner
// nodes numbered from nTip + 1 as ape numbers them), "count" (trees holding
// each inner node's cluster, the root first) and "trees".
Rcpp::List majorityTreeCpp(Rcpp::List trees, int nTip, int rooted, double p);

// Annotations of the target tree's nodes (R's node numbers): "count"
// (node x run matrix), "length_mean", "length_median", "length_hpd_low",
// "length_hpd_high", and for rooted samples with lengths "height_mean",
// "height_median", "height_hpd_low", "height_hpd_high", "height_ca"; on
// `threads` threads (0: OpenMP's choice), the same for any count.
Rcpp::List cladeAnnotationsCpp(Rcpp::List trees, Rcpp::List lengths, int nTip,
                               Rcpp::IntegerVector run, int rooted,
                               Rcpp::IntegerMatrix target, int threads);

// The maximum clade credibility tree of a rooted sample: "tree" (its
// position, from 1), "log_credibility", and its "annotations" as above.
Rcpp::List mccTreeCpp(Rcpp::List trees, Rcpp::List lengths, int nTip,
                      Rcpp::IntegerVector run, int threads);

#endif
