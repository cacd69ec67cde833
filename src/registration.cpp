// The entry layer: the .Call wrappers and the table R_init_Palvetra
// registers. Everything R can reach is listed here.
//
// To add a routine: declare its native function in its subsystem's header
// and include that header below, add one wrapper (one callNative line) and
// one row of the table, and list the subsystem's objects in Makevars.
// callNative takes the routine's name for the errors it raises itself.
#include <R_ext/Rdynload.h>

#include "adams/adams_consensus.h"
#include "bhv/tree_space.h"
#include "compat/clade_support.h"
#include "compat/compat_consensus.h"
#include "compat/first_tip_root.h"
#include "entry/native_call.h"
#include "frequency/frequency_consensus.h"
#include "local/local_consensus.h"
#include "phylo/bhv_phylo.h"
#include "phylo/clades_phylo.h"
#include "phylo/consensus_phylo.h"
#include "phylo/tree_distances.h"
#include "quartet/quartet_consensus.h"
#include "rstar/rstar_consensus.h"
#include "phylo/support_phylo.h"
#include "sample/sample_clades.h"
#include "sample/sample_consensus.h"
#include "sample/sample_support.h"
#include "transfer/transfer_consensus.h"
#include "treefile/tree_text.h"

namespace {

// Takes no argument and does no work, so a result other than 42 on the R side points at loading,
// registration or callNative rather than at a consensus method.
int consensus_rcpp_selfcheck() { return 42; }

}  // namespace

using entry::callNative;

extern "C" {

// In all these wrappers every argument is a SEXP, so the compiler cannot notice two that were
// swapped here; the order must match both the native function and the .Call in R. Note that
// init_majority comes before best_improvement here, while the transfer routines take those two the
// other way round.
SEXP _Palvetra_cpp_quartet_consensus(SEXP split_list, SEXP n_tip,
                                     SEXP init_majority, SEXP init_greedy,
                                     SEXP best_improvement) {
  return callNative("cpp_quartet_consensus", cpp_quartet_consensus, split_list,
                    n_tip, init_majority, init_greedy, best_improvement);
}

// Each tree comes as three consecutive arguments, the whole first tree before the second;
// interleaving the two would still compile.
SEXP _Palvetra_cpp_bhv_distance(SEXP membership1, SEXP lengths1, SEXP leaf1,
                                SEXP membership2, SEXP lengths2, SEXP leaf2) {
  return callNative("cpp_bhv_distance", cpp_bhv_distance, membership1, lengths1,
                    leaf1, membership2, lengths2, leaf2);
}

// Takes the same six arguments in the same order as the distance wrapper, with t added at the end,
// which is why its table row says 7 and not 6.
SEXP _Palvetra_cpp_bhv_tree_at(SEXP membership1, SEXP lengths1, SEXP leaf1,
                               SEXP membership2, SEXP lengths2, SEXP leaf2,
                               SEXP t) {
  return callNative("cpp_bhv_tree_at", cpp_bhv_tree_at, membership1, lengths1,
                    leaf1, membership2, lengths2, leaf2, t);
}

SEXP _Palvetra_cpp_bhv_mean(SEXP memberships, SEXP lengths, SEXP leaves,
                            SEXP nTip, SEXP maxIter, SEXP tol, SEXP patience) {
  return callNative("cpp_bhv_mean", cpp_bhv_mean, memberships, lengths, leaves,
                    nTip, maxIter, tol, patience);
}

SEXP _Palvetra_adamsConsensusCpp(SEXP trees, SEXP nTip) {
  return callNative("adamsConsensusCpp", adamsConsensusCpp, trees, nTip);
}

// This wrapper and the greedy, loose and majority-plus ones below have the same shape, so
// forwarding to the wrong one of the four would build and run but return another method's result.
// The name in quotes has to change along with the function, since errors raised by callNative
// carry it.
SEXP _Palvetra_frequencyConsensusCpp(SEXP trees, SEXP nTip) {
  return callNative("frequencyConsensusCpp", frequencyConsensusCpp, trees, nTip);
}

SEXP _Palvetra_greedyConsensusCpp(SEXP trees, SEXP nTip) {
  return callNative("greedyConsensusCpp", greedyConsensusCpp, trees, nTip);
}

SEXP _Palvetra_looseConsensusCpp(SEXP trees, SEXP nTip) {
  return callNative("looseConsensusCpp", looseConsensusCpp, trees, nTip);
}

SEXP _Palvetra_majorityPlusConsensusCpp(SEXP trees, SEXP nTip) {
  return callNative("majorityPlusConsensusCpp", majorityPlusConsensusCpp, trees,
                    nTip);
}

SEXP _Palvetra_localConsensus(SEXP trees, SEXP nTip, SEXP minNodes) {
  return callNative("localConsensus", localConsensus, trees, nTip, minNodes);
}

// With no arguments to convert, this is the shortest path through callNative; its table row has
// the count 0.
SEXP _Palvetra_consensus_rcpp_selfcheck() {
  return callNative("consensus_rcpp_selfcheck", consensus_rcpp_selfcheck);
}

// The native function returns Newick text, a star tree when there are fewer than 3 tips or no
// trees. It stops before reading any tree if 4 k n^2 exceeds 2.4e9 bytes: with n = 100 a tree
// takes 40,000 bytes, so 60,000 trees still pass and 60,001 do not.
SEXP _Palvetra_rStarConsensus(SEXP trees, SEXP nTip) {
  return callNative("rStarConsensus", rStarConsensus, trees, nTip);
}

SEXP _Palvetra_cpp_transfer_consensus(SEXP split_list, SEXP n_tip,
                                      SEXP normalize, SEXP best_improvement,
                                      SEXP init_majority, SEXP n_threads) {
  return callNative("cpp_transfer_consensus", cpp_transfer_consensus,
                    split_list, n_tip, normalize, best_improvement,
                    init_majority, n_threads);
}

// Not simply the transfer consensus with one argument appended: n_reps goes before n_threads, so
// the two calls agree only in their first five arguments.
SEXP _Palvetra_cpp_tc_profile(SEXP split_list, SEXP n_tip, SEXP normalize,
                              SEXP best_improvement, SEXP init_majority,
                              SEXP n_reps, SEXP n_threads) {
  return callNative("cpp_tc_profile", cpp_tc_profile, split_list, n_tip,
                    normalize, best_improvement, init_majority, n_reps,
                    n_threads);
}

// The three per-tree lists lead, as in the mean, but the fourth argument is nFirst here and nTip
// there.
SEXP _Palvetra_cpp_bhv_distances(SEXP memberships, SEXP lengths, SEXP leaves,
                                 SEXP nFirst, SEXP nThreads, SEXP progress) {
  return callNative("cpp_bhv_distances", cpp_bhv_distances, memberships, lengths,
                    leaves, nFirst, nThreads, progress);
}

SEXP _Palvetra_cladeSupportCpp(SEXP trees, SEXP nTip, SEXP consensus,
                               SEXP splits) {
  return callNative("cladeSupportCpp", cladeSupportCpp, trees, nTip, consensus,
                    splits);
}

SEXP _Palvetra_rootAtFirstTipCpp(SEXP trees, SEXP nTip) {
  return callNative("rootAtFirstTipCpp", rootAtFirstTipCpp, trees, nTip);
}

SEXP _Palvetra_cladeTableStretchesCpp(SEXP trees, SEXP cut) {
  return callNative("cladeTableStretchesCpp", cladeTableStretchesCpp, trees, cut);
}

// Though internal, this has to be in the table as well, because unregistered symbols cannot be
// looked up by name once dynamic lookup is off.
SEXP _Palvetra_transfer_table_budget_internal(SEXP bytes) {
  return callNative("transfer_table_budget_internal",
                    transfer_table_budget_internal, bytes);
}

// Takes only the first two arguments of the quartet consensus, since a tally involves no search
// and so none of its options.
SEXP _Palvetra_quartet_tally_for_tests(SEXP split_list, SEXP n_tip) {
  return callNative("quartet_tally_for_tests", quartet_tally_for_tests,
                    split_list, n_tip);
}

SEXP _Palvetra_readFileBytesCpp(SEXP path) {
  return callNative("readFileBytesCpp", readFileBytesCpp, path);
}

SEXP _Palvetra_readTreeTextCpp(SEXP text, SEXP skip, SEXP maxTrees, SEXP burnin) {
  return callNative("readTreeTextCpp", readTreeTextCpp, text, skip, maxTrees, burnin);
}

SEXP _Palvetra_cpp_bhv_phylo_triples(SEXP edges, SEXP edgeLengths, SEXP rank,
                                     SEXP rooted, SEXP rootEdges) {
  return callNative("cpp_bhv_phylo_triples", cpp_bhv_phylo_triples, edges,
                    edgeLengths, rank, rooted, rootEdges);
}

SEXP _Palvetra_clusterConsensusPhyloCpp(SEXP trees, SEXP method, SEXP rooted,
                                        SEXP caller, SEXP minNodes, SEXP lengths) {
  return callNative("clusterConsensusPhyloCpp", clusterConsensusPhyloCpp, trees, method,
                    rooted, caller, minNodes, lengths);
}

SEXP _Palvetra_splitConsensusPhyloCpp(SEXP trees, SEXP method, SEXP caller,
                                      SEXP startMajority, SEXP startGreedy,
                                      SEXP bestImprovement, SEXP normalize,
                                      SEXP threads, SEXP lengths) {
  return callNative("splitConsensusPhyloCpp", splitConsensusPhyloCpp, trees, method, caller,
                    startMajority, startGreedy, bestImprovement, normalize, threads, lengths);
}

SEXP _Palvetra_bhvTriplesPhyloCpp(SEXP trees, SEXP rooted, SEXP caller) {
  return callNative("bhvTriplesPhyloCpp", bhvTriplesPhyloCpp, trees, rooted, caller);
}

SEXP _Palvetra_rfDistancesPhyloCpp(SEXP trees, SEXP rooted, SEXP caller) {
  return callNative("rfDistancesPhyloCpp", rfDistancesPhyloCpp, trees, rooted, caller);
}

SEXP _Palvetra_sampleConsensusCpp(SEXP files, SEXP burnin, SEXP method, SEXP rooted,
                                   SEXP caller, SEXP threads, SEXP options) {
  return callNative("sampleConsensusCpp", sampleConsensusCpp, files, burnin, method, rooted,
                    caller, threads, options);
}

SEXP _Palvetra_sampleProbeCpp(SEXP files, SEXP burnin, SEXP caller) {
  return callNative("sampleProbeCpp", sampleProbeCpp, files, burnin, caller);
}

SEXP _Palvetra_sampleReadsOnceCpp(SEXP files) {
  return callNative("sampleReadsOnceCpp", sampleReadsOnceCpp, files);
}

SEXP _Palvetra_sampleTreeCountsCpp(SEXP files, SEXP caller) {
  return callNative("sampleTreeCountsCpp", sampleTreeCountsCpp, files, caller);
}

SEXP _Palvetra_samplePartCpp(SEXP files, SEXP first, SEXP last, SEXP burnin, SEXP labels,
                             SEXP reference, SEXP counting, SEXP reroot, SEXP lengths,
                             SEXP caller, SEXP threads) {
  return callNative("samplePartCpp", samplePartCpp, files, first, last, burnin, labels,
                    reference, counting, reroot, lengths, caller, threads);
}

SEXP _Palvetra_partsConsensusCpp(SEXP parts, SEXP labels, SEXP method, SEXP rooted,
                                 SEXP caller, SEXP threads, SEXP options) {
  return callNative("partsConsensusCpp", partsConsensusCpp, parts, labels, method, rooted,
                    caller, threads, options);
}

SEXP _Palvetra_sampleCladeCountsCpp(SEXP files, SEXP burnin, SEXP rooted, SEXP caller,
                                     SEXP threads) {
  return callNative("sampleCladeCountsCpp", sampleCladeCountsCpp, files, burnin, rooted, caller,
                    threads);
}

SEXP _Palvetra_sampleMajorityCpp(SEXP files, SEXP burnin, SEXP p, SEXP rooted, SEXP lengths,
                                 SEXP caller, SEXP threads) {
  return callNative("sampleMajorityCpp", sampleMajorityCpp, files, burnin, p, rooted, lengths,
                    caller, threads);
}

SEXP _Palvetra_sampleAnnotateCpp(SEXP tree, SEXP files, SEXP burnin, SEXP rooted, SEXP caller,
                                 SEXP threads) {
  return callNative("sampleAnnotateCpp", sampleAnnotateCpp, tree, files, burnin, rooted, caller,
                    threads);
}

SEXP _Palvetra_sampleMccCpp(SEXP files, SEXP burnin, SEXP heights, SEXP caller, SEXP threads) {
  return callNative("sampleMccCpp", sampleMccCpp, files, burnin, heights, caller, threads);
}

SEXP _Palvetra_partsAnnotateCpp(SEXP tree, SEXP parts, SEXP partRun, SEXP nRun, SEXP labels,
                                SEXP rooted, SEXP caller, SEXP threads) {
  return callNative("partsAnnotateCpp", partsAnnotateCpp, tree, parts, partRun, nRun, labels,
                    rooted, caller, threads);
}

SEXP _Palvetra_partsMccCpp(SEXP parts, SEXP partRun, SEXP nRun, SEXP labels, SEXP heights,
                           SEXP caller, SEXP threads) {
  return callNative("partsMccCpp", partsMccCpp, parts, partRun, nRun, labels, heights, caller,
                    threads);
}

SEXP _Palvetra_sampleSupportPartCpp(SEXP tree, SEXP files, SEXP first, SEXP last, SEXP burnin,
                                     SEXP labels, SEXP reference, SEXP measure, SEXP caller,
                                     SEXP threads) {
  return callNative("sampleSupportPartCpp", sampleSupportPartCpp, tree, files, first, last,
                    burnin, labels, reference, measure, caller, threads);
}

SEXP _Palvetra_partsSupportCpp(SEXP tree, SEXP parts, SEXP labels, SEXP measure, SEXP caller) {
  return callNative("partsSupportCpp", partsSupportCpp, tree, parts, labels, measure, caller);
}

SEXP _Palvetra_samplePartTableCpp(SEXP files, SEXP first, SEXP last, SEXP burnin, SEXP run,
                                   SEXP nRun, SEXP labels, SEXP reference, SEXP asRooted,
                                   SEXP caller, SEXP threads) {
  return callNative("samplePartTableCpp", samplePartTableCpp, files, first, last, burnin, run,
                    nRun, labels, reference, asRooted, caller, threads);
}

SEXP _Palvetra_partsCladeTableCpp(SEXP parts, SEXP labels, SEXP nRun, SEXP asRooted,
                                  SEXP rooted, SEXP summary, SEXP p, SEXP caller) {
  return callNative("partsCladeTableCpp", partsCladeTableCpp, parts, labels, nRun, asRooted,
                    rooted, summary, p, caller);
}

SEXP _Palvetra_sampleSupportCpp(SEXP tree, SEXP files, SEXP burnin, SEXP measure, SEXP caller,
                                SEXP threads) {
  return callNative("sampleSupportCpp", sampleSupportCpp, tree, files, burnin, measure, caller,
                    threads);
}

SEXP _Palvetra_cladeCountsPhyloCpp(SEXP trees, SEXP run, SEXP rooted, SEXP caller) {
  return callNative("cladeCountsPhyloCpp", cladeCountsPhyloCpp, trees, run, rooted, caller);
}

SEXP _Palvetra_majorityPhyloCpp(SEXP trees, SEXP p, SEXP rooted, SEXP lengths,
                                SEXP caller) {
  return callNative("majorityPhyloCpp", majorityPhyloCpp, trees, p, rooted, lengths, caller);
}

SEXP _Palvetra_annotatePhyloCpp(SEXP tree, SEXP trees, SEXP run, SEXP rooted, SEXP caller,
                                SEXP threads) {
  return callNative("annotatePhyloCpp", annotatePhyloCpp, tree, trees, run, rooted, caller,
                    threads);
}

SEXP _Palvetra_mccPhyloCpp(SEXP trees, SEXP run, SEXP heights, SEXP caller, SEXP threads) {
  return callNative("mccPhyloCpp", mccPhyloCpp, trees, run, heights, caller, threads);
}

SEXP _Palvetra_supportPhyloCpp(SEXP tree, SEXP trees, SEXP measure, SEXP caller,
                                SEXP threads, SEXP progress) {
  return callNative("supportPhyloCpp", supportPhyloCpp, tree, trees, measure, caller,
                    threads, progress);
}

}  // extern "C"

namespace {

// One token supplies both the string R looks up and the address, so the two cannot drift apart:
// rStarConsensus becomes {"_Palvetra_rStarConsensus", (DL_FUNC)&_Palvetra_rStarConsensus, 2}. The
// cast discards the signature, so the compiler cannot check args against the wrapper; R compares
// it with the number of arguments at each .Call, and a changed parameter list needs its row
// changed too.
#define PALVETRA_ROUTINE(name, args) \
  { #name, (DL_FUNC)&name, args }

// The fourteen routines of the native contract first, in their fixed order;
// then those behind the R functions, then the internal ones.
const R_CallMethodDef callRoutines[] = {
    PALVETRA_ROUTINE(_Palvetra_cpp_quartet_consensus, 5),
    PALVETRA_ROUTINE(_Palvetra_cpp_bhv_distance, 6),
    PALVETRA_ROUTINE(_Palvetra_cpp_bhv_tree_at, 7),
    PALVETRA_ROUTINE(_Palvetra_cpp_bhv_mean, 7),
    PALVETRA_ROUTINE(_Palvetra_adamsConsensusCpp, 2),
    PALVETRA_ROUTINE(_Palvetra_frequencyConsensusCpp, 2),
    PALVETRA_ROUTINE(_Palvetra_greedyConsensusCpp, 2),
    PALVETRA_ROUTINE(_Palvetra_looseConsensusCpp, 2),
    PALVETRA_ROUTINE(_Palvetra_majorityPlusConsensusCpp, 2),
    PALVETRA_ROUTINE(_Palvetra_localConsensus, 3),
    PALVETRA_ROUTINE(_Palvetra_consensus_rcpp_selfcheck, 0),
    PALVETRA_ROUTINE(_Palvetra_rStarConsensus, 2),
    PALVETRA_ROUTINE(_Palvetra_cpp_transfer_consensus, 6),
    PALVETRA_ROUTINE(_Palvetra_cpp_tc_profile, 7),
    PALVETRA_ROUTINE(_Palvetra_cpp_bhv_distances, 6),
    PALVETRA_ROUTINE(_Palvetra_cladeSupportCpp, 4),
    PALVETRA_ROUTINE(_Palvetra_rootAtFirstTipCpp, 2),
    PALVETRA_ROUTINE(_Palvetra_readTreeTextCpp, 4),
    PALVETRA_ROUTINE(_Palvetra_readFileBytesCpp, 1),
    PALVETRA_ROUTINE(_Palvetra_cpp_bhv_phylo_triples, 5),
    PALVETRA_ROUTINE(_Palvetra_clusterConsensusPhyloCpp, 6),
    PALVETRA_ROUTINE(_Palvetra_splitConsensusPhyloCpp, 9),
    PALVETRA_ROUTINE(_Palvetra_bhvTriplesPhyloCpp, 3),
    PALVETRA_ROUTINE(_Palvetra_rfDistancesPhyloCpp, 3),
    // behind the consensus functions given tree files
    PALVETRA_ROUTINE(_Palvetra_sampleConsensusCpp, 7),
    PALVETRA_ROUTINE(_Palvetra_sampleProbeCpp, 3),
    PALVETRA_ROUTINE(_Palvetra_sampleReadsOnceCpp, 1),
    PALVETRA_ROUTINE(_Palvetra_sampleTreeCountsCpp, 2),
    PALVETRA_ROUTINE(_Palvetra_samplePartCpp, 11),
    PALVETRA_ROUTINE(_Palvetra_partsConsensusCpp, 7),
    // behind the posterior summaries given tree files
    PALVETRA_ROUTINE(_Palvetra_sampleCladeCountsCpp, 5),
    PALVETRA_ROUTINE(_Palvetra_sampleMajorityCpp, 7),
    PALVETRA_ROUTINE(_Palvetra_sampleAnnotateCpp, 6),
    PALVETRA_ROUTINE(_Palvetra_sampleMccCpp, 5),
    PALVETRA_ROUTINE(_Palvetra_partsAnnotateCpp, 8),
    PALVETRA_ROUTINE(_Palvetra_partsMccCpp, 7),
    PALVETRA_ROUTINE(_Palvetra_sampleSupportCpp, 6),
    PALVETRA_ROUTINE(_Palvetra_samplePartTableCpp, 11),
    PALVETRA_ROUTINE(_Palvetra_sampleSupportPartCpp, 10),
    PALVETRA_ROUTINE(_Palvetra_partsSupportCpp, 5),
    PALVETRA_ROUTINE(_Palvetra_partsCladeTableCpp, 8),
    PALVETRA_ROUTINE(_Palvetra_cladeCountsPhyloCpp, 4),
    PALVETRA_ROUTINE(_Palvetra_majorityPhyloCpp, 5),
    PALVETRA_ROUTINE(_Palvetra_annotatePhyloCpp, 6),
    PALVETRA_ROUTINE(_Palvetra_mccPhyloCpp, 5),
    PALVETRA_ROUTINE(_Palvetra_supportPhyloCpp, 6),
    // internal, for the tests only
    PALVETRA_ROUTINE(_Palvetra_transfer_table_budget_internal, 1),
    PALVETRA_ROUTINE(_Palvetra_cladeTableStretchesCpp, 2),
    // internal: the quartet tally alone, for the tests and benchmarks
    PALVETRA_ROUTINE(_Palvetra_quartet_tally_for_tests, 2),
    {nullptr, nullptr, 0}};

#undef PALVETRA_ROUTINE

}  // namespace

// R calls this on loading the library and finds it by name, R_init_ followed by the library's
// name, so it needs C linkage and must be renamed if the library is.
extern "C" void R_init_Palvetra(DllInfo* dll) {
  // The slots are .C, .Call, .Fortran and .External in that order; only .Call is used. No length
  // is passed, so R reads rows up to the all-null one, which must stay last.
  R_registerRoutines(dll, nullptr, callRoutines, nullptr, nullptr);
  // With FALSE, a lookup by character string finds registered routines only, so a wrapper left out
  // of the table fails when R asks for it, even though the library exports it.
  R_useDynamicSymbols(dll, FALSE);
}
