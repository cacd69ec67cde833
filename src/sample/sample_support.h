// The support of a reference tree's edges from bootstrap trees given as
// tree files (one run per file, after its burn-in): each chunk of trees the
// sample reader gives is counted and dropped, so memory does not grow with
// the trees. Values and messages are those of supportPhyloCpp.
#ifndef PALVETRA_SAMPLE_SAMPLE_SUPPORT_H
#define PALVETRA_SAMPLE_SAMPLE_SUPPORT_H

#include <Rcpp.h>

#include <string>

SEXP sampleSupportCpp(SEXP tree, Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                      std::string measure, std::string caller, int threads);

#endif
