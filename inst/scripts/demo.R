# Prints the greedy consensus of the example tree set shipped with the
# package: 100 rooted trees on 30 tips, given as edge matrices.
library(Palvetra)
path <- system.file("extdata", "example-trees.txt", package = "Palvetra")
trees <- dget(path)
nTip <- 30L
cat(sprintf("Greedy consensus of %d trees on %d tips:\n", length(trees), nTip))
cat(.Call("_Palvetra_greedyConsensusCpp", trees, nTip, PACKAGE = "Palvetra"), "\n")
