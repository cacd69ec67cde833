// Entry points of the transfer consensus: the consensus itself, returned as
// a selection of the pooled splits, and the mean time of its five phases.
#ifndef PALVETRA_TRANSFER_TRANSFER_CONSENSUS_H
#define PALVETRA_TRANSFER_TRANSFER_CONSENSUS_H

#include <Rcpp.h>

// List "included" (logical per pooled split), "raw_splits" (the canonical
// pooled splits, eight tips per byte) and "light_side" (integer), rows in
// order of first appearance. The three flags are TRUE or FALSE (NA stops).
Rcpp::List cpp_transfer_consensus(Rcpp::List split_list, int n_tip,
                                  SEXP normalize, SEXP best_improvement,
                                  SEXP init_majority, int n_threads);

// Mean wall-clock microseconds of "pool_splits", "transfer_dist_mat",
// "compute_td", "compat_mat" and "greedy" over n_reps runs of the sequence
// the consensus runs.
Rcpp::NumericVector cpp_tc_profile(Rcpp::List split_list, int n_tip,
                                   SEXP normalize, SEXP best_improvement,
                                   SEXP init_majority, int n_reps,
                                   int n_threads);

// Internal, for the tests only: sets the memory budget of the N x N tables
// in bytes (0 makes every call recompute cells instead; NA or a negative
// value goes back to the budget read from the system) and returns the one
// set before, NA when none was.
double transfer_table_budget_internal(double bytes);

#endif
