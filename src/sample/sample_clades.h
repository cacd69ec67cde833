// The posterior summaries on samples given as tree files, one run per file
// after its burn-in, read by the sample reader and never built as R
// objects. Split frequencies and the majority tree count the clade table
// chunk by chunk and drop each chunk's trees but those that first hold a
// cluster (the table lists a cluster's tips from them), so memory grows
// with the distinct clusters. Annotations, the MCC tree and lengths of the
// majority tree read the files again, keeping one length and one height
// per tree for each cluster of the tree they annotate (sample_annotation.h).
// Values and messages are those of the routines on lists of phylo
// (phylo/clades_phylo.h).
#ifndef PALVETRA_SAMPLE_SAMPLE_CLADES_H
#define PALVETRA_SAMPLE_SAMPLE_CLADES_H

#include <Rcpp.h>

#include <string>

// cladeCountsPhyloCpp's list, the runs being the files.
Rcpp::List sampleCladeCountsCpp(Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                                SEXP rooted, std::string caller, int threads);

// majorityPhyloCpp's tree of the files' trees taken as one sample.
Rcpp::List sampleMajorityCpp(Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                             double p, SEXP rooted, std::string lengths, std::string caller,
                             int threads);

// annotatePhyloCpp's list for `tree`, the runs being the files, with
// "sample_trees", the number of trees the burn-ins leave.
Rcpp::List sampleAnnotateCpp(SEXP tree, Rcpp::CharacterVector files,
                             Rcpp::NumericVector burnin, SEXP rooted, std::string caller,
                             int threads);

// mccPhyloCpp's list, the runs being the files, with "sample_trees".
Rcpp::List sampleMccCpp(Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                        std::string heights, std::string caller, int threads);

// For a future plan's workers: the clade table (no sums) of trees first[i]
// to last[i] of files[i] (first 0: after burnin[i]), counted in run run[i]
// (from 1) of nRun, tips in the order of `labels`, with its witness trees,
// as a raw vector (sample/sample_parts.h).
Rcpp::RawVector samplePartTableCpp(Rcpp::CharacterVector files, Rcpp::NumericVector first,
                                   Rcpp::NumericVector last, Rcpp::NumericVector burnin,
                                   Rcpp::IntegerVector run, int nRun,
                                   Rcpp::CharacterVector labels, std::string reference,
                                   bool asRooted, std::string caller, int threads);

// The parts' tables merged in order: cladeCountsPhyloCpp's list (summary
// "counts") or the majority tree of proportion p ("majority"); NULL when
// they were counted as rooted (rooted NA, the first tree rooted) and a
// tree turned out not to be.
SEXP partsCladeTableCpp(Rcpp::List parts, Rcpp::CharacterVector labels, int nRun,
                        bool asRooted, SEXP rooted, std::string summary, double p,
                        std::string caller);

// annotatePhyloCpp's and mccPhyloCpp's lists from the trees that the
// workers of a future plan read (samplePartCpp's parts of trees with their
// lengths, in order), part i in run partRun[i] (from 1) of nRun, tips in
// the order of `labels`. The trees are kept here as checked edge lists.
Rcpp::List partsAnnotateCpp(SEXP tree, Rcpp::List parts, Rcpp::IntegerVector partRun, int nRun,
                            Rcpp::CharacterVector labels, SEXP rooted, std::string caller,
                            int threads);
Rcpp::List partsMccCpp(Rcpp::List parts, Rcpp::IntegerVector partRun, int nRun,
                       Rcpp::CharacterVector labels, std::string heights, std::string caller,
                       int threads);

#endif
