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

// For a future plan's workers: the support sums (phylo::SupportSums) of
// trees first[i] to last[i] of files[i] (first 0: after burnin[i]), tips in
// the order of `labels`, as list(index, light, count, trees).
Rcpp::List sampleSupportPartCpp(SEXP tree, Rcpp::CharacterVector files,
                                Rcpp::NumericVector first, Rcpp::NumericVector last,
                                Rcpp::NumericVector burnin, Rcpp::CharacterVector labels,
                                std::string reference, std::string measure, std::string caller,
                                int threads);

// The support of the parts' sums added up, as sampleSupportCpp gives it.
SEXP partsSupportCpp(SEXP tree, Rcpp::List parts, Rcpp::CharacterVector labels,
                     std::string measure, std::string caller);

#endif
