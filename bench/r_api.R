# The R-level greedy consensus end to end on 1,000 trees of 500 tips read
# from a Newick file, phase by phase, next to ape's majority-rule consensus
# on the same multiPhylo and RAxML's majority-rule-extended consensus as a
# whole process on the same file.
library(Palvetra)
suppressPackageStartupMessages(library(ape))

n_tree <- 1000L
n_tip <- 500L
set.seed(11)
# Bootstrap-like trees: one random base tree, each copy with 25 random pairs
# of tip labels swapped, so that clusters recur with varied frequencies and
# each tree lists its tips in its own order.
base <- rtree(n_tip)
trees <- lapply(seq_len(n_tree), function(i) {
  tr <- base
  for (k in 1:25) {
    pair <- sample(n_tip, 2)
    tr$tip.label[pair] <- tr$tip.label[rev(pair)]
  }
  tr
})
class(trees) <- "multiPhylo"
file <- tempfile(fileext = ".nwk")
write.tree(trees, file)

elapsed <- function(expr) {
  t <- system.time(expr, gcFirst = TRUE)[["elapsed"]]
  t
}
best <- function(f, reps = 3L) min(vapply(seq_len(reps), function(i) elapsed(f()), 0))

t_read <- best(function() read <<- read.tree(file))
# The routine's own input: the edge matrices with the tips in one order.
labels <- read[[1]]$tip.label
edges <- lapply(read, function(tr) {
  e <- reorder(tr, "cladewise")$edge
  tip <- e <= n_tip
  e[tip] <- match(tr$tip.label, labels)[e[tip]]
  e
})
t_native <- best(function() newick <<- .Call("_Palvetra_greedyConsensusCpp", edges, n_tip,
                                            PACKAGE = "Palvetra"))
t_total <- best(function() res <<- greedy_consensus(read, rooted = TRUE))
t_unrooted <- best(function() greedy_consensus(read, rooted = FALSE), reps = 1L)
t_ape <- best(function() consensus(read, p = 0.5, rooted = TRUE), reps = 1L)

cat(sprintf("%d trees of %d tips, %d inner nodes in the greedy consensus\n",
            n_tree, n_tip, res$Nnode))
cat(sprintf("ape::read.tree            %7.3f s\n", t_read))
cat(sprintf("native greedy call        %7.3f s  (on edge matrices prepared in R)\n", t_native))
cat(sprintf("greedy_consensus in all   %7.3f s  (%.2f x the native call: reading, label\n",
            t_total, t_total / t_native))
cat("                                     matching, checks, result and support)\n")
cat(sprintf("  with rooted = FALSE     %7.3f s  (rooting every tree on its first tip)\n",
            t_unrooted))
cat(sprintf("ape::consensus(p = 0.5)   %7.3f s  (%.1f x greedy_consensus)\n",
            t_ape, t_ape / t_total))

raxml <- Sys.which("raxmlHPC")
if (nzchar(raxml)) {
  # A fresh output folder per run: RAxML refuses to overwrite its files.
  t_raxml <- best(function() {
    dir <- tempfile("raxml")
    dir.create(dir)
    status <- system2(raxml, c("-J", "MRE", "-z", file, "-m", "GTRCAT",
                               "-n", "bench", "-w", dir),
                      stdout = FALSE, stderr = FALSE)
    if (status != 0) stop("raxmlHPC failed with status ", status)
  })
  t_session <- t_read + t_total
  cat(sprintf("raxmlHPC -J MRE (process) %7.3f s  (%.1f x read.tree + greedy_consensus, %.3f s)\n",
              t_raxml, t_raxml / t_session, t_session))
} else {
  cat("raxmlHPC not found: make bench-deps installs it\n")
}
