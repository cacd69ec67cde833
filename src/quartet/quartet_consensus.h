// Entry points of the quartet consensus.
#ifndef PALVETRA_QUARTET_QUARTET_CONSENSUS_H
#define PALVETRA_QUARTET_QUARTET_CONSENSUS_H

#include <Rcpp.h>

// The selection of pooled splits whose quartets best agree with the trees':
// list "included", "raw_splits", "light_side". The three flags are logical
// scalars; NA is refused rather than read as TRUE.
Rcpp::List cpp_quartet_consensus(Rcpp::List split_list, int n_tip,
                                 SEXP init_majority, SEXP init_greedy,
                                 SEXP best_improvement);

// The tally alone, C(n_tip, 4) x 4 integers (row q: trees leaving quartet q
// unresolved, resolving it as ad|bc, ac|bd, ab|cd), for tests and benchmarks.
Rcpp::IntegerMatrix quartet_tally_for_tests(Rcpp::List split_list, int n_tip);

#endif
