# Transfer bootstrap expectation: transfer_support next to
# phangorn::transferBootstrap on the same trees (200 bootstrap trees of 500
# tips and 1,000 of 2,000; Palvetra on 4 threads, phangorn on its one), then
# 1,000 trees of 10,000 tips on 8 threads with the peak memory of the call,
# and the time per tree and tip from 500 to 10,000 tips.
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

cat("\n== 1,000 trees x 10,000 tips, 8 threads\n")
large <- list(support_set("bootstrap-like", 10000, 1000), support_set("random", 10000, 1000))
for (set in large) {
  seconds <- median_seconds(1, transfer_support(set$reference, set$trees, threads = 8L))
  cat(sprintf("%s: %.2f s, %.0f ns per tree and tip\n", set_title(set), seconds,
              ns_per_tree_tip(seconds, set)))
}

# The routine's own memory: the checked copies of the trees' edges (linear
# in trees x tips) and one workspace per thread (linear in the tips). With
# 8 trees on 8 threads the workspaces dominate; their bytes per tip do not
# grow with the tips, as a table of all pairs of splits would.
cat("\n== peak extra memory of the routine, 8 random trees on 8 threads\n")
for (nTip in c(10000L, 100000L)) {
  set <- support_set("random", nTip, 8)
  input <- Palvetra:::support_input(set$reference, set$trees, "bench")
  peak <- peak_extra_bytes(function() {
    .Call("_Palvetra_transferSupportCpp", input$edge, input$input$edges, nTip, 8L, NULL,
          PACKAGE = "Palvetra")
  })
  cat(sprintf("%d tips: %.1f MB, %.0f bytes per tip (%.0f per tip and thread)\n", nTip,
              peak / 2^20, peak / nTip, peak / nTip / 8))
}

cat("\n== time per tree and tip: all trees on 8 threads, 100 of them on 1 thread\n")
growth <- do.call(rbind, lapply(c(sets, large), function(set) {
  first <- set
  first$trees <- set$trees[1:100]
  eight <- median_seconds(3, transfer_support(set$reference, set$trees, threads = 8L))
  one <- median_seconds(3, transfer_support(first$reference, first$trees, threads = 1L))
  data.frame(kind = set$kind, tips = length(set$reference$tip.label),
             trees = length(set$trees),
             ns_8_threads = round(ns_per_tree_tip(eight, set)),
             ns_1_thread = round(ns_per_tree_tip(one, first)))
}))
growth <- growth[order(growth$kind, growth$tips), ]
at500 <- growth$ns_1_thread[growth$tips == 500][match(growth$kind, growth$kind[growth$tips == 500])]
growth$growth_1_thread <- sprintf("%.2fx", growth$ns_1_thread / at500)
print(growth, row.names = FALSE)
cat(sprintf("for comparison, from 500 to 10,000 tips log2(n) grows %.2fx and log2(n)^2 %.2fx\n",
            log2(10000) / log2(500), (log2(10000) / log2(500))^2))
