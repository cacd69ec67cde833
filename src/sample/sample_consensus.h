// The consensus functions on samples given as tree files: the trees read
// natively by the sample reader (treefile/sample_reader.h), never as R
// objects. The greedy consensus counts each chunk's clusters and drops the
// trees, so memory grows with the distinct clusters; the other methods keep
// the trees as checked edge lists. A future plan's workers read parts of the
// sample (samplePartCpp) and the parts are merged (partsConsensusCpp).
#ifndef PALVETRA_SAMPLE_SAMPLE_CONSENSUS_H
#define PALVETRA_SAMPLE_SAMPLE_CONSENSUS_H

#include <Rcpp.h>

#include <string>

// The consensus `method` (a cluster method of clusterConsensusPhyloCpp, or
// "quartet" or "transfer") of the trees of `files` (one run each) after
// each run's burn-in, read on `threads` threads; `rooted` TRUE, FALSE or NA
// and `options` list(min_nodes, start_majority, start_greedy,
// best_improvement, normalize, lengths) as the phylo routines take them.
Rcpp::List sampleConsensusCpp(Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                              std::string method, SEXP rooted, std::string caller,
                              int threads, Rcpp::List options);

// list(labels, rooted, first, reference): the sample's tips, whether its
// first tree is rooted (ape::is.rooted), the number of the first tree the
// burn-in leaves in the first file, and how messages name that tree.
Rcpp::List sampleProbeCpp(Rcpp::CharacterVector files, Rcpp::NumericVector burnin,
                          std::string caller);

// Whether each file can be read only once (a pipe): such files are read
// into memory first.
Rcpp::LogicalVector sampleReadsOnceCpp(Rcpp::CharacterVector files);

// The number of trees of each file.
Rcpp::NumericVector sampleTreeCountsCpp(Rcpp::CharacterVector files, std::string caller);

// A part of the sample: trees first[i] to last[i] of files[i] (first 0: after
// the burn-in burnin[i]), tips in the order of `labels`; the cluster count
// (`counting`, the trees rooted next to tip 1 first when `reroot`) or the
// trees (with their rows' lengths when `lengths`), as a raw vector
// (sample/sample_parts.h).
Rcpp::RawVector samplePartCpp(Rcpp::CharacterVector files, Rcpp::NumericVector first,
                              Rcpp::NumericVector last, Rcpp::NumericVector burnin,
                              Rcpp::CharacterVector labels, std::string reference,
                              bool counting, bool reroot, bool lengths, std::string caller,
                              int threads);

// The consensus of the parts, merged in order, as sampleConsensusCpp gives
// it; NULL when the parts were counted as rooted (rooted NA, the first tree
// rooted) and a tree turned out not to be: they are then counted again
// rooted next to tip 1.
SEXP partsConsensusCpp(Rcpp::List parts, Rcpp::CharacterVector labels, std::string method,
                       SEXP rooted, std::string caller, int threads, Rcpp::List options);

#endif
