# The package's native routines are reached through .Call with their
# registered names; importing Rcpp makes sure its runtime is loaded first.
NULL
