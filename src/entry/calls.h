// The .Call wrappers registered by R_init_Palvetra.
#ifndef PALVETRA_ENTRY_CALLS_H
#define PALVETRA_ENTRY_CALLS_H

#include <Rcpp.h>

extern "C" {
// Declares the entry points that R calls, each taking and returning SEXPs as .Call requires. The
// surrounding extern "C" gives them unmangled names, and a source file that includes this header
// before defining them gets that linkage without repeating it. A change to a parameter list must
// also reach the definition and the argument count in the registration table.
SEXP _Palvetra_cpp_bhv_distance(SEXP membership1, SEXP lengths1, SEXP leaf1,
                                SEXP membership2, SEXP lengths2, SEXP leaf2);
SEXP _Palvetra_cpp_bhv_tree_at(SEXP membership1, SEXP lengths1, SEXP leaf1,
                               SEXP membership2, SEXP lengths2, SEXP leaf2,
                               SEXP t);
SEXP _Palvetra_cpp_bhv_mean(SEXP memberships, SEXP lengths, SEXP leaves,
                            SEXP nTip, SEXP maxIter, SEXP tol, SEXP patience);
SEXP _Palvetra_greedyConsensusCpp(SEXP trees, SEXP nTip);
SEXP _Palvetra_looseConsensusCpp(SEXP trees, SEXP nTip);
SEXP _Palvetra_majorityPlusConsensusCpp(SEXP trees, SEXP nTip);
// Takes no arguments, which matches the count of 0 in its registration entry.
SEXP _Palvetra_consensus_rcpp_selfcheck();
SEXP _Palvetra_cpp_transfer_consensus(SEXP split_list, SEXP n_tip,
                                      SEXP normalize, SEXP best_improvement,
                                      SEXP init_majority, SEXP n_threads);
SEXP _Palvetra_cpp_tc_profile(SEXP split_list, SEXP n_tip, SEXP normalize,
                              SEXP best_improvement, SEXP init_majority,
                              SEXP n_reps, SEXP n_threads);
}

#endif
