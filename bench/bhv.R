# BHV tree space: all pairwise geodesic distances of 50 trees, next to
# distory::dist.multiPhylo(method = "geodesic") on the same trees, and the
# Frechet mean of 100 trees. distory handles the root and the pendant edges
# differently, so only the times are compared, not the values.
suppressPackageStartupMessages({
  library(Palvetra)
  library(ape)
  library(distory)
  library(phangorn)
})
source(file.path("bench", "common", "trees.R"))

# The unrooted tree as a BHV triple over tips numbered by `labels`: one row
# per internal edge (the two edges at a bifurcating root are one edge), the
# row marking the tips below it.
phylo_triple <- function(tree, labels) {
  nTip <- length(labels)
  tree <- reorder(tree, "postorder")
  tipNumber <- match(tree$tip.label, labels)
  nNode <- nTip + tree$Nnode
  below <- matrix(FALSE, nNode, nTip)
  below[cbind(seq_len(nTip), tipNumber)] <- TRUE
  edge <- tree$edge
  for (r in seq_len(nrow(edge))) {
    below[edge[r, 1], ] <- below[edge[r, 1], ] | below[edge[r, 2], ]
  }
  len <- tree$edge.length
  root <- nTip + 1L
  atRoot <- which(edge[, 1] == root)
  if (length(atRoot) == 2) {  # join the root's two edges into one
    keep <- atRoot[which.max(edge[atRoot, 2] > nTip)]
    other <- setdiff(atRoot, keep)
    len[keep] <- len[keep] + len[other]
    len[other] <- NA
    if (edge[keep, 2] <= nTip) {  # both are tips: a two-tip tree
      len[keep] <- NA
    } else if (edge[other, 2] <= nTip) {  # a tip at the root takes the length
      len[other] <- len[keep]
      len[keep] <- NA
    }
  }
  leaf <- numeric(nTip)
  isTip <- edge[, 2] <= nTip & !is.na(len)
  leaf[tipNumber[edge[isTip, 2]]] <- len[isTip]
  inner <- which(edge[, 2] > nTip & !is.na(len))
  membership <- below[edge[inner, 2], , drop = FALSE]
  storage.mode(membership) <- "integer"
  list(membership = membership, lengths = len[inner], leaf = leaf)
}

pairwise_palvetra <- function(triples) {
  n <- length(triples)
  d <- numeric(n * (n - 1) / 2)
  k <- 0
  for (i in seq_len(n - 1)) {
    x <- triples[[i]]
    for (j in (i + 1):n) {
      y <- triples[[j]]
      k <- k + 1
      d[k] <- .Call("_Palvetra_cpp_bhv_distance", x$membership, x$lengths,
                    x$leaf, y$membership, y$lengths, y$leaf, PACKAGE = "Palvetra")
    }
  }
  d
}

set.seed(20240607)
nTrees <- 50
sets <- bhv_sets(nTrees, 20L)

cat(sprintf("BHV geodesic distances, all %d pairs of %d trees\n",
            nTrees * (nTrees - 1) / 2, nTrees))
cat("(Palvetra: the .Call loop over all pairs; the R-side conversion of the\n",
    "phylo objects to membership triples is timed apart and not included)\n", sep = "")
cat(sprintf("%-22s %12s %12s %8s %11s\n", "set", "Palvetra s", "distory s",
            "ratio", "convert s"))
for (name in names(sets)) {
  trees <- sets[[name]]
  class(trees) <- "multiPhylo"
  labels <- sort(trees[[1]]$tip.label)
  convert <- system.time(triples <- lapply(trees, phylo_triple, labels = labels))
  ours <- system.time(d <- pairwise_palvetra(triples))[["elapsed"]]
  peer <- system.time(dist.multiPhylo(trees, method = "geodesic"))[["elapsed"]]
  stopifnot(all(is.finite(d)), all(d > 0))
  cat(sprintf("%-22s %12.3f %12.3f %7.1fx %11.3f\n", name, ours, peer,
              peer / ours, convert[["elapsed"]]))
}

# Frechet mean of rearranged copies of a 50-tip tree.
base50 <- unroot(rtree(50))
trees <- lapply(1:100, function(i) with_lengths(rSPR(base50, moves = sample(0:3, 1))))
labels <- sort(base50$tip.label)
triples <- lapply(trees, phylo_triple, labels = labels)
elapsed <- system.time(mean <- .Call(
  "_Palvetra_cpp_bhv_mean", lapply(triples, `[[`, "membership"),
  lapply(triples, `[[`, "lengths"), lapply(triples, `[[`, "leaf"), 50L,
  10000L, 1e-3, 20L, PACKAGE = "Palvetra"))[["elapsed"]]
cat(sprintf(paste("Frechet mean of 100 trees of 50 tips (maxIter 10000, tol 1e-3,",
                  "patience 20): %.3f s (%d main steps, converged %s, %d splits;",
                  "no peer)\n"),
            elapsed, mean$iterations, mean$converged, length(mean$lengths)))
