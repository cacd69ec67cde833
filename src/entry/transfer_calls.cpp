// Wrappers of the transfer consensus and its timing profile. The parallel
// phases run inside the native call; everything R sees happens here, on the
// calling thread.
#include <Rcpp.h>

#include "entry/calls.h"
#include "transfer/transfer_consensus.h"

// Carries a list of splits and its settings from R into the transfer consensus, or into the
// profile that takes a repetition count as well. Both wrappers bind scalars and the list by
// position, make one native call and wrap what it returns. The Rcpp guard surrounds all of this,
// so exceptions from argument conversion and from the native call leave by the same route.
SEXP _Palvetra_cpp_transfer_consensus(SEXP split_listSEXP, SEXP n_tipSEXP,
                                      SEXP normalizeSEXP,
                                      SEXP best_improvementSEXP,
                                      SEXP init_majoritySEXP,
                                      SEXP n_threadsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  // The elements of the list keep their R types here; only the list itself is converted.
  Rcpp::traits::input_parameter<Rcpp::List>::type split_list(split_listSEXP);
  Rcpp::traits::input_parameter<int>::type n_tip(n_tipSEXP);
  Rcpp::traits::input_parameter<bool>::type normalize(normalizeSEXP);
  Rcpp::traits::input_parameter<bool>::type best_improvement(best_improvementSEXP);
  Rcpp::traits::input_parameter<bool>::type init_majority(init_majoritySEXP);
  Rcpp::traits::input_parameter<int>::type n_threads(n_threadsSEXP);
  result = Rcpp::wrap(cpp_transfer_consensus(split_list, n_tip, normalize,
                                             best_improvement, init_majority,
                                             n_threads));
  // The SEXP is taken from result before the locals are destroyed, and rngScope goes before
  // result, so the value stays protected while the generator state is saved.
  return result;
  END_RCPP
}

SEXP _Palvetra_cpp_tc_profile(SEXP split_listSEXP, SEXP n_tipSEXP,
                              SEXP normalizeSEXP, SEXP best_improvementSEXP,
                              SEXP init_majoritySEXP, SEXP n_repsSEXP,
                              SEXP n_threadsSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  Rcpp::traits::input_parameter<Rcpp::List>::type split_list(split_listSEXP);
  Rcpp::traits::input_parameter<int>::type n_tip(n_tipSEXP);
  Rcpp::traits::input_parameter<bool>::type normalize(normalizeSEXP);
  Rcpp::traits::input_parameter<bool>::type best_improvement(best_improvementSEXP);
  Rcpp::traits::input_parameter<bool>::type init_majority(init_majoritySEXP);
  // Both this and n_threads are ints, so exchanging them in the call below would still compile.
  Rcpp::traits::input_parameter<int>::type n_reps(n_repsSEXP);
  Rcpp::traits::input_parameter<int>::type n_threads(n_threadsSEXP);
  result = Rcpp::wrap(cpp_tc_profile(split_list, n_tip, normalize,
                                     best_improvement, init_majority, n_reps,
                                     n_threads));
  return result;
  // Closes the try block that BEGIN_RCPP opened; the two macros must stay paired within one
  // function.
  END_RCPP
}
