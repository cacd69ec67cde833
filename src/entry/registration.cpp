// Registers the .Call routines and turns dynamic lookup off, so R reaches
// the library only through these names.
#include "entry/calls.h"

#include <R_ext/Rdynload.h>

namespace {

// Lists each entry point under its R-visible name with its argument count, and hands the list to R
// when the library loads. R checks a .Call against that count, so it must equal the wrapper's
// number of SEXPs, and the null row marks the end.
const R_CallMethodDef callRoutines[] = {
    {"_Palvetra_cpp_bhv_distance", (DL_FUNC)&_Palvetra_cpp_bhv_distance, 6},
    {"_Palvetra_cpp_bhv_tree_at", (DL_FUNC)&_Palvetra_cpp_bhv_tree_at, 7},
    {"_Palvetra_cpp_bhv_mean", (DL_FUNC)&_Palvetra_cpp_bhv_mean, 7},
    {"_Palvetra_greedyConsensusCpp", (DL_FUNC)&_Palvetra_greedyConsensusCpp, 2},
    {"_Palvetra_looseConsensusCpp", (DL_FUNC)&_Palvetra_looseConsensusCpp, 2},
    {"_Palvetra_majorityPlusConsensusCpp", (DL_FUNC)&_Palvetra_majorityPlusConsensusCpp, 2},
    {"_Palvetra_consensus_rcpp_selfcheck", (DL_FUNC)&_Palvetra_consensus_rcpp_selfcheck, 0},
    {"_Palvetra_cpp_transfer_consensus", (DL_FUNC)&_Palvetra_cpp_transfer_consensus, 6},
    {"_Palvetra_cpp_tc_profile", (DL_FUNC)&_Palvetra_cpp_tc_profile, 7},
    {nullptr, nullptr, 0}};

}  // namespace

extern "C" void R_init_Palvetra(DllInfo* dll) {
  // The null tables stand for the .C, .Fortran and .External interfaces, which have no routines
  // here.
  R_registerRoutines(dll, nullptr, callRoutines, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
}
