# Transfer bootstrap expectation: transfer_support next to
# phangorn::transferBootstrap on the same trees (200 bootstrap trees of 500
# tips and 1,000 of 2,000; Palvetra on 4 threads, phangorn on its one), then
# 1,000 trees of 10,000 tips on 8 threads with the peak memory of the call,
# and the time per tree and tip from 500 to 10,000 tips.
#
# On a machine shared with other jobs, PALVETRA_BENCH_THREADS sets the
# thread count of the large runs (default 8) and PALVETRA_BENCH_LARGE_TREES
# the number of 10,000-tip trees (default 1,000); the time per tree and tip
# then gives the time of 1,000 trees.
#
# Two kinds of sets: "bootstrap-like" trees, each 1 NNI per 10 tips away from
# the reference (most of its splits held, the rest moved a little), and
# independent random trees (hardly any split held: every transfer index is
# searched for). Both peers get the reference and the trees as phylo objects
# whose edges are in the order ape::read.tree gives them (cladewise), as
# trees read from RAxML's or IQ-TREE's files are.
suppressPackageStartupMessages({
  library(ape)
  library(phangorn)
  library(Palvetra)
})
source(file.path("bench", "common", "timing.R"))
large_threads <- as.integer(Sys.getenv("PALVETRA_BENCH_THREADS", "8"))
large_trees <- as.integer(Sys.getenv("PALVETRA_BENCH_LARGE_TREES", "1000"))

support_set <- function(kind, nTip, nTrees) {
  reference <- rtree(nTip, rooted = FALSE, tip.label = paste0("t", seq_len(nTip)))
  trees <- if (kind == "bootstrap-like") {
    rNNI(reference, moves = nTip %/% 10, n = nTrees)
  } else {
    rmtree(nTrees, nTip, rooted = FALSE, tip.label = paste0("t", seq_len(nTip)))
  }
  trees <- lapply(trees, reorder, "cladewise")
  class(trees) <- "multiPhylo"
  list(kind = kind, reference = reference, trees = trees)
}

set_title <- function(set) {
  sprintf("%s, %d trees x %d tips", set$kind, length(set$trees),
          length(set$reference$tip.label))
}

# Seconds of transfer_support and of phangorn on one set, their ratio, and
# how many edges get the same value (phangorn's departs from the definition
# on some inputs, see the README).
against_phangorn <- function(set, threads, reps, peerReps) {
  ours <- median_seconds(reps, transfer_support(set$reference, set$trees, threads = threads))
  peer <- median_seconds(peerReps, transferBootstrap(set$reference, set$trees))
  a <- transfer_support(set$reference, set$trees, threads = threads)$node.label
  b <- as.numeric(transferBootstrap(set$reference, set$trees)$node.label) / 100
  edges <- !is.na(a)
  same <- sum(abs(a[edges] - b[edges]) < 1e-9)
  data.frame(set = set_title(set), palvetra_s = ours, phangorn_s = peer,
             ratio = peer / ours, mean_tbe = mean(a[edges]),
             same_values = sprintf("%d/%d", same, sum(edges)))
}

ns_per_tree_tip <- function(seconds, set) {
  1e9 * seconds / (length(set$trees) * length(set$reference$tip.label))
}

cat(sprintf("processors online: %s; OMP_NUM_THREADS: %s; load average: %s\n",
            parallel::detectCores(), Sys.getenv("OMP_NUM_THREADS", "unset"),
            paste(readLines("/proc/loadavg"), collapse = "")))
# The call's own memory: the checked copies of the trees' edges (linear in
# trees x tips), one workspace per thread (linear in the tips) and the
# returned tree. With as many trees as threads the workspaces dominate;
# their bytes per tip do not grow with the tips, as a table of all pairs of
# splits would. Measured first, before larger sets leave freed heap behind
# that the call would reuse unseen.
cat(sprintf("\n== peak extra memory of the call, %d random trees on %d threads\n",
            large_threads, large_threads))
for (nTip in c(10000L, 100000L)) {
  set <- support_set("random", nTip, large_threads)
  peak <- peak_extra_bytes(function() {
    transfer_support(set$reference, set$trees, threads = large_threads)
  })
  cat(sprintf("%d tips: %.1f MB, %.0f bytes per tip (%.0f per tip and thread)\n", nTip,
              peak / 2^20, peak / nTip, peak / nTip / large_threads))
}

set.seed(20240623)
sets <- list(support_set("bootstrap-like", 500, 200),
             support_set("random", 500, 200),
             support_set("bootstrap-like", 2000, 1000),
             support_set("random", 2000, 1000))

cat("\n== transfer_support (4 threads) and phangorn::transferBootstrap (1 thread)\n")
table <- do.call(rbind, Map(against_phangorn, sets, threads = 4L,
                            reps = c(5, 5, 3, 3), peerReps = c(3, 3, 1, 1)))
table$palvetra_s <- signif(table$palvetra_s, 3)
table$phangorn_s <- signif(table$phangorn_s, 3)
table$ratio <- sprintf("%.0fx", table$ratio)
table$mean_tbe <- round(table$mean_tbe, 3)
print(table, row.names = FALSE)

cat(sprintf("\n== %d trees x 10,000 tips, %d threads\n", large_trees, large_threads))
large <- list(support_set("bootstrap-like", 10000, large_trees),
              support_set("random", 10000, large_trees))
for (set in large) {
  seconds <- median_seconds(1, transfer_support(set$reference, set$trees,
                                                threads = large_threads))
  cat(sprintf("%s: %.2f s, %.0f ns per tree and tip (%.1f s for 1,000 trees)\n",
              set_title(set), seconds, ns_per_tree_tip(seconds, set),
              seconds * 1000 / large_trees))
}

cat(sprintf("\n== time per tree and tip: all trees on %d threads, 100 of them on 1 thread\n",
            large_threads))
growth <- do.call(rbind, lapply(c(sets, large), function(set) {
  first <- set
  first$trees <- set$trees[1:100]
  many <- median_seconds(3, transfer_support(set$reference, set$trees,
                                            threads = large_threads))
  one <- median_seconds(3, transfer_support(first$reference, first$trees, threads = 1L))
  data.frame(kind = set$kind, tips = length(set$reference$tip.label),
             trees = length(set$trees),
             ns_many_threads = round(ns_per_tree_tip(many, set)),
             ns_1_thread = round(ns_per_tree_tip(one, first)))
}))
growth <- growth[order(growth$kind, growth$tips), ]
at500 <- growth$ns_1_thread[growth$tips == 500][match(growth$kind, growth$kind[growth$tips == 500])]
growth$growth_1_thread <- sprintf("%.2fx", growth$ns_1_thread / at500)
print(growth, row.names = FALSE)
cat(sprintf("for comparison, from 500 to 10,000 tips log2(n) grows %.2fx and log2(n)^2 %.2fx\n",
            log2(10000) / log2(500), (log2(10000) / log2(500))^2))
