// Wrappers of the BHV tree-space routines. Rcpp's BEGIN_RCPP/END_RCPP turn
// exceptions into R errors; RNGScope brackets each call with R's generator
// state, which the Frechet mean draws from.
#include <Rcpp.h>

#include "bhv/tree_space.h"
#include "entry/calls.h"

// Unpacks R's SEXP arguments for three BHV routines, runs the chosen one and hands its value back
// as an R object. A single tree travels as three consecutive arguments, a membership matrix, a
// lengths vector and a leaf vector, while the mean takes a list of each. The wrappers follow one
// pattern and share no state: open the Rcpp guard, declare the result holder, enter the
// random-number scope, bind the arguments, then call and wrap.
SEXP _Palvetra_cpp_bhv_distance(SEXP membership1SEXP, SEXP lengths1SEXP,
                                SEXP leaf1SEXP, SEXP membership2SEXP,
                                SEXP lengths2SEXP, SEXP leaf2SEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  // Declared after result so that it is destroyed first: writing the generator state back can
  // allocate and start a garbage collection, and result must still protect the returned object
  // then.
  Rcpp::RNGScope rngScope;
  // The parameter object only holds the SEXP; conversion happens when the name is used in the call
  // below, still inside the guard, so an unsuitable argument ends as an R error.
  Rcpp::traits::input_parameter<Rcpp::IntegerMatrix>::type membership1(membership1SEXP);
  Rcpp::traits::input_parameter<Rcpp::NumericVector>::type lengths1(lengths1SEXP);
  Rcpp::traits::input_parameter<Rcpp::NumericVector>::type leaf1(leaf1SEXP);
  Rcpp::traits::input_parameter<Rcpp::IntegerMatrix>::type membership2(membership2SEXP);
  Rcpp::traits::input_parameter<Rcpp::NumericVector>::type lengths2(lengths2SEXP);
  Rcpp::traits::input_parameter<Rcpp::NumericVector>::type leaf2(leaf2SEXP);
  result = Rcpp::wrap(cpp_bhv_distance(membership1, lengths1, leaf1,
                                       membership2, lengths2, leaf2));
  return result;
  END_RCPP
}

SEXP _Palvetra_cpp_bhv_tree_at(SEXP membership1SEXP, SEXP lengths1SEXP,
                               SEXP leaf1SEXP, SEXP membership2SEXP,
                               SEXP lengths2SEXP, SEXP leaf2SEXP, SEXP tSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  Rcpp::traits::input_parameter<Rcpp::IntegerMatrix>::type membership1(membership1SEXP);
  Rcpp::traits::input_parameter<Rcpp::NumericVector>::type lengths1(lengths1SEXP);
  Rcpp::traits::input_parameter<Rcpp::NumericVector>::type leaf1(leaf1SEXP);
  Rcpp::traits::input_parameter<Rcpp::IntegerMatrix>::type membership2(membership2SEXP);
  Rcpp::traits::input_parameter<Rcpp::NumericVector>::type lengths2(lengths2SEXP);
  Rcpp::traits::input_parameter<Rcpp::NumericVector>::type leaf2(leaf2SEXP);
  // Converted as a scalar, so a vector of any length but one raises an error.
  Rcpp::traits::input_parameter<double>::type t(tSEXP);
  result = Rcpp::wrap(cpp_bhv_tree_at(membership1, lengths1, leaf1,
                                      membership2, lengths2, leaf2, t));
  return result;
  END_RCPP
}

SEXP _Palvetra_cpp_bhv_mean(SEXP membershipsSEXP, SEXP lengthsSEXP,
                            SEXP leavesSEXP, SEXP nTipSEXP, SEXP maxIterSEXP,
                            SEXP tolSEXP, SEXP patienceSEXP) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  // Only the outer lists are typed here; their elements reach cpp_bhv_mean as plain R objects.
  Rcpp::traits::input_parameter<Rcpp::List>::type memberships(membershipsSEXP);
  Rcpp::traits::input_parameter<Rcpp::List>::type lengths(lengthsSEXP);
  Rcpp::traits::input_parameter<Rcpp::List>::type leaves(leavesSEXP);
  Rcpp::traits::input_parameter<int>::type nTip(nTipSEXP);
  Rcpp::traits::input_parameter<int>::type maxIter(maxIterSEXP);
  Rcpp::traits::input_parameter<double>::type tol(tolSEXP);
  Rcpp::traits::input_parameter<int>::type patience(patienceSEXP);
  result = Rcpp::wrap(cpp_bhv_mean(memberships, lengths, leaves, nTip, maxIter,
                                   tol, patience));
  return result;
  END_RCPP
}
