# BHV tree space at scale, in one run:
# 1. all 1,225 pairwise distances of 50 trees of 100 tips (rearranged copies
#    of one tree, and random trees) on one thread, next to
#    distory::dist.multiPhylo(method = "geodesic") on the same trees;
# 2. the 190 pairs of 20 random trees of 200 and of 1,000 tips on one and on
#    four threads: how the time grows with the tips, and what four threads
#    give;
# 3. all 1,225 pairs of 50 random trees of 1,000 tips on four threads;
# 4. the Frechet mean of 1,000 posterior-like trees of 500 tips, against
#    its floor: as many geodesics as it computed, at the rate of the
#    all-pairs routine on the same trees (and, for comparison, of single
#    native distance calls, each of which reads its two trees).
# Palvetra's times are those of bhv_distance and bhv_mean, conversion of the
# phylo objects included. The machine may be shared, so the methods run in
# turns and the best of the runs is each figure (noise only adds time).
# distory reads the root and the pendant edges differently, so only times
# are compared, not values.
suppressPackageStartupMessages({
  library(Palvetra)
  library(ape)
  library(distory)
  library(phangorn)
})
source(file.path("bench", "common", "trees.R"))

# Best time of each function over `reps` rounds, the functions in turns.
best_of <- function(reps, ...) {
  runs <- list(...)
  t <- replicate(reps, vapply(runs, function(f) system.time(f())[["elapsed"]], 0))
  apply(matrix(t, nrow = length(runs)), 1, min)
}

cat(sprintf("processors online: %s; load average: %s\n", parallel::detectCores(),
            paste(utils::tail(scan("/proc/loadavg", what = "", quiet = TRUE, n = 3), 3),
                  collapse = " ")))

set.seed(20240607)
sets <- bhv_sets(50, 20L)[1:2]
cat("\n1. All 1,225 pairs of 50 trees of 100 tips, one thread\n")
cat(sprintf("%-22s %12s %12s %9s\n", "set", "Palvetra s", "distory s", "ratio"))
for (name in names(sets)) {
  trees <- sets[[name]]
  class(trees) <- "multiPhylo"
  d <- bhv_distance(trees, threads = 1L)
  stopifnot(all(is.finite(d)), all(d > 0))
  slow <- name != "rearranged 100 tips"  # distory takes many seconds
  t <- if (slow) {
    c(best_of(5L, function() bhv_distance(trees, threads = 1L)),
      system.time(dist.multiPhylo(trees, method = "geodesic"))[["elapsed"]])
  } else {
    best_of(5L, function() bhv_distance(trees, threads = 1L),
            function() dist.multiPhylo(trees, method = "geodesic"))
  }
  cat(sprintf("%-22s %12.4f %12.3f %8.1fx\n", name, t[1], t[2], t[2] / t[1]))
}

cat("\n2. The 190 pairs of 20 random trees\n")
cat(sprintf("%-10s %10s %10s %12s\n", "tips", "1 thr s", "4 thr s", "4 vs 1 thr"))
random <- lapply(c(200L, 1000L), function(n) rmtree(20, n))
times <- sapply(random, function(trees) {
  stopifnot(identical(as.vector(bhv_distance(trees, threads = 1L)),
                      as.vector(bhv_distance(trees, threads = 4L))))
  best_of(5L, function() bhv_distance(trees, threads = 1L),
          function() bhv_distance(trees, threads = 4L))
})
for (k in 1:2) {
  cat(sprintf("%-10d %10.4f %10.4f %11.1fx\n", c(200L, 1000L)[k], times[1, k],
              times[2, k], times[1, k] / times[2, k]))
}
cat(sprintf("time growth from 200 to 1,000 tips: %.1fx on one thread, %.1fx on four\n",
            times[1, 2] / times[1, 1], times[2, 2] / times[2, 1]))

cat("\n3. All 1,225 pairs of 50 random trees of 1,000 tips\n")
big <- rmtree(50, 1000)
t <- best_of(3L, function() bhv_distance(big, threads = 4L))
one <- system.time(bhv_distance(big, threads = 1L))[["elapsed"]]
cat(sprintf("four threads: %.2f s (one thread, once: %.2f s)\n", t, one))

cat("\n4. Frechet mean of 1,000 posterior-like trees of 500 tips\n")
# copies of one tree a few rearrangements away, lengths spread around its own
base <- unroot(rtree(500))
posterior <- lapply(seq_len(1000), function(i) {
  tree <- rNNI(base, moves = sample(0:4, 1))
  if (runif(1) < 0.5) tree <- rSPR(tree, moves = 1)
  tree$edge.length <- rgamma(nrow(tree$edge), shape = 10, rate = 10 / 0.1)
  tree
})
class(posterior) <- "multiPhylo"
meanTime <- best_of(3L, function() {
  set.seed(1)
  m <<- bhv_mean(posterior)
})
m1000 <- length(posterior)
geodesics <- 5 * m1000 + m1000 + attr(m, "iterations")
# the floor at the rate of the all-pairs routine on 60 of the same trees,
# one thread, and at the rate of single native distance calls (each reads
# its two trees) on 200 pairs of them
sample60 <- posterior[seq_len(60)]
rate <- best_of(3L, function() bhv_distance(sample60, threads = 1L)) / choose(60, 2)
tr <- Palvetra:::bhv_read(posterior, "bench", FALSE)
pairs <- matrix(sample(m1000, 400, replace = TRUE), 2)
single <- best_of(3L, function() {
  for (k in seq_len(ncol(pairs))) {
    i <- pairs[1, k]; j <- pairs[2, k]
    .Call("_Palvetra_cpp_bhv_distance", tr$membership[[i]], tr$lengths[[i]], tr$leaf[[i]],
          tr$membership[[j]], tr$lengths[[j]], tr$leaf[[j]], PACKAGE = "Palvetra")
  }
}) / ncol(pairs)
cat(sprintf(paste0("bhv_mean: %.2f s for %d geodesics (5m burn-in steps, m distances, %d main ",
                   "steps; converged %s)\n",
                   "floor: %d distances at %.1f us each (all-pairs routine) = %.2f s: the mean ",
                   "takes %.1fx its floor\n",
                   "       %d single distance calls at %.1f us each = %.2f s: %.2fx\n"),
            meanTime, geodesics, attr(m, "iterations"), attr(m, "converged"), geodesics,
            1e6 * rate, geodesics * rate, meanTime / (geodesics * rate), geodesics,
            1e6 * single, geodesics * single, meanTime / (geodesics * single)))
