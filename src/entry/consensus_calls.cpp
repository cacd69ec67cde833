// Wrappers of the consensus methods that return Newick text. Rcpp's
// BEGIN_RCPP/END_RCPP turn exceptions into R errors and interrupts into R
// interrupts; RNGScope brackets each call with R's generator state.
#include <Rcpp.h>

#include "compat/compat_consensus.h"
#include "entry/calls.h"

namespace {

int consensus_rcpp_selfcheck() { return 42; }

}  // namespace

SEXP _Palvetra_greedyConsensusCpp(SEXP treesSEXP, SEXP nTipSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  Rcpp::traits::input_parameter<Rcpp::List>::type trees(treesSEXP);
  Rcpp::traits::input_parameter<int>::type nTip(nTipSEXP);
  result = Rcpp::wrap(greedyConsensusCpp(trees, nTip));
  return result;
  END_RCPP
}

SEXP _Palvetra_looseConsensusCpp(SEXP treesSEXP, SEXP nTipSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  Rcpp::traits::input_parameter<Rcpp::List>::type trees(treesSEXP);
  Rcpp::traits::input_parameter<int>::type nTip(nTipSEXP);
  result = Rcpp::wrap(looseConsensusCpp(trees, nTip));
  return result;
  END_RCPP
}

SEXP _Palvetra_majorityPlusConsensusCpp(SEXP treesSEXP, SEXP nTipSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  Rcpp::traits::input_parameter<Rcpp::List>::type trees(treesSEXP);
  Rcpp::traits::input_parameter<int>::type nTip(nTipSEXP);
  result = Rcpp::wrap(majorityPlusConsensusCpp(trees, nTip));
  return result;
  END_RCPP
}

SEXP _Palvetra_consensus_rcpp_selfcheck() {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  result = Rcpp::wrap(consensus_rcpp_selfcheck());
  return result;
  END_RCPP
}
