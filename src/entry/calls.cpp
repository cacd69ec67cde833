// The registered .Call wrappers, one native routine each.
#include "entry/calls.h"

#include "bhv/tree_space.h"
#include "compat/compat_consensus.h"
#include "entry/native_call.h"
#include "transfer/transfer_consensus.h"

namespace {

// Gives each native routine a .Call entry point that forwards its SEXPs to callNative, where
// conversion, the call and the wrapping of the result take place. Parameter types are deduced from
// the native function's pointer, so the conversions follow its signature. Arguments pair with
// parameters by position alone, and each list here must keep the native order.
int consensus_rcpp_selfcheck() { return 42; }

}  // namespace

using entry::callNative;

SEXP _Palvetra_cpp_bhv_distance(SEXP membership1, SEXP lengths1, SEXP leaf1,
                                SEXP membership2, SEXP lengths2, SEXP leaf2) {
  return callNative(cpp_bhv_distance, membership1, lengths1, leaf1, membership2,
                    lengths2, leaf2);
}

SEXP _Palvetra_cpp_bhv_tree_at(SEXP membership1, SEXP lengths1, SEXP leaf1,
                               SEXP membership2, SEXP lengths2, SEXP leaf2,
                               SEXP t) {
  return callNative(cpp_bhv_tree_at, membership1, lengths1, leaf1, membership2,
                    lengths2, leaf2, t);
}

SEXP _Palvetra_cpp_bhv_mean(SEXP memberships, SEXP lengths, SEXP leaves,
                            SEXP nTip, SEXP maxIter, SEXP tol, SEXP patience) {
  return callNative(cpp_bhv_mean, memberships, lengths, leaves, nTip, maxIter,
                    tol, patience);
}

SEXP _Palvetra_greedyConsensusCpp(SEXP trees, SEXP nTip) {
  return callNative(greedyConsensusCpp, trees, nTip);
}

SEXP _Palvetra_looseConsensusCpp(SEXP trees, SEXP nTip) {
  // If no edge matrices come out of the list, the result is the Newick text of the star tree on
  // nTip tips.
  return callNative(looseConsensusCpp, trees, nTip);
}

SEXP _Palvetra_majorityPlusConsensusCpp(SEXP trees, SEXP nTip) {
  // A cluster held by 3 trees and contradicted by 2 ends the recount at +1 and stays; at 2 against
  // 2 it ends at 0 and goes.
  return callNative(majorityPlusConsensusCpp, trees, nTip);
}

SEXP _Palvetra_consensus_rcpp_selfcheck() {
  return callNative(consensus_rcpp_selfcheck);
}

SEXP _Palvetra_cpp_transfer_consensus(SEXP split_list, SEXP n_tip,
                                      SEXP normalize, SEXP best_improvement,
                                      SEXP init_majority, SEXP n_threads) {
  return callNative(cpp_transfer_consensus, split_list, n_tip, normalize,
                    best_improvement, init_majority, n_threads);
}

SEXP _Palvetra_cpp_tc_profile(SEXP split_list, SEXP n_tip, SEXP normalize,
                              SEXP best_improvement, SEXP init_majority,
                              SEXP n_reps, SEXP n_threads) {
  // The repetition count sits before the thread count; both are passed by position.
  return callNative(cpp_tc_profile, split_list, n_tip, normalize,
                    best_improvement, init_majority, n_reps, n_threads);
}
