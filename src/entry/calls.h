// The .Call wrappers registered by R_init_Palvetra.
#ifndef PALVETRA_ENTRY_CALLS_H
#define PALVETRA_ENTRY_CALLS_H

#include <Rinternals.h>

extern "C" {
SEXP _Palvetra_greedyConsensusCpp(SEXP trees, SEXP nTip);
SEXP _Palvetra_looseConsensusCpp(SEXP trees, SEXP nTip);
SEXP _Palvetra_majorityPlusConsensusCpp(SEXP trees, SEXP nTip);
SEXP _Palvetra_consensus_rcpp_selfcheck();
}

#endif
