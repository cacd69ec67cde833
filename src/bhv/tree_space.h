// The BHV tree-space routines called from R: distance, the tree at a point
// of the geodesic, and the Frechet mean.
#ifndef PALVETRA_BHV_TREE_SPACE_H
#define PALVETRA_BHV_TREE_SPACE_H

#include <Rcpp.h>

double cpp_bhv_distance(Rcpp::IntegerMatrix membership1,
                        Rcpp::NumericVector lengths1,
                        Rcpp::NumericVector leaf1,
                        Rcpp::IntegerMatrix membership2,
                        Rcpp::NumericVector lengths2,
                        Rcpp::NumericVector leaf2);

Rcpp::List cpp_bhv_tree_at(Rcpp::IntegerMatrix membership1,
                           Rcpp::NumericVector lengths1,
                           Rcpp::NumericVector leaf1,
                           Rcpp::IntegerMatrix membership2,
                           Rcpp::NumericVector lengths2,
                           Rcpp::NumericVector leaf2, double t);

// Sturm's inductive mean with a burn-in that scales tol to the trees'
// spread; draws its visiting order from R's generator.
Rcpp::List cpp_bhv_mean(Rcpp::List memberships, Rcpp::List lengths,
                        Rcpp::List leaves, int nTip, int maxIter, double tol,
                        int patience);

// The distances of many pairs of trees given as lists of triples, each tree
// read once and the pairs computed on nThreads OpenMP threads (0: the
// runtime's default); each value is that of cpp_bhv_distance on the pair.
// nFirst = 0: all pairs i < j in the order of an R dist object; nFirst > 0:
// the first nFirst trees (as tree 1) against the others, as an
// nFirst x (m - nFirst) matrix. A function `progress` (or NULL) is called
// between blocks of pairs as progress(done, total, seconds).
Rcpp::NumericVector cpp_bhv_distances(Rcpp::List memberships, Rcpp::List lengths,
                                      Rcpp::List leaves, int nFirst, int nThreads,
                                      Rcpp::RObject progress);

// The BHV triples of ape trees given as edge matrices (integer or double,
// rows in any order) with their edge lengths, tips already numbered 1..n
// in one label order; tip t is column rank[t] (plus 1 when rooted, column
// 1 then being the root, whose pendant edge starts at rootEdges[k]).
// Returns list(membership = raw matrices, lengths, leaf), one per tree, as
// the routines above read them.
Rcpp::List cpp_bhv_phylo_triples(Rcpp::List edges, Rcpp::List edgeLengths,
                                 Rcpp::IntegerVector rank, bool rooted,
                                 Rcpp::NumericVector rootEdges);

#endif
