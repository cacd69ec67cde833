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

#endif
