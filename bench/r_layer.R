# The cost of the R layer: each exported consensus function on trees in
# memory (a multiPhylo from read_trees) against its registered routine on
# the same trees already prepared (edge matrices in one tip order, or raw
# split matrices), in turns, round after round; the ratio is the median of
# the rounds' ratios. The goal is the routine's own time.
suppressPackageStartupMessages(library(Palvetra))
suppressPackageStartupMessages(library(ape))
source(file.path("bench", "common", "timing.R"))

rounds <- as.integer(Sys.getenv("PALVETRA_BENCH_ROUNDS", "3"))

# Bootstrap-like trees: one random tree with a few tip labels swapped per
# copy, written to a file and read back, as users get them.
sample_trees <- function(n_tree, n_tip, swaps) {
  base <- rtree(n_tip)
  trees <- lapply(seq_len(n_tree), function(i) {
    tr <- base
    for (k in seq_len(swaps)) {
      pair <- sample(n_tip, 2)
      tr$tip.label[pair] <- tr$tip.label[rev(pair)]
    }
    tr
  })
  class(trees) <- "multiPhylo"
  file <- tempfile(fileext = ".nwk")
  write.tree(trees, file)
  read_trees(file)
}

# What the routines read: edge matrices with the tips in the shared order
# (read_trees keeps one), and the raw split matrices of the split methods.
prepared_edges <- function(trees) lapply(unclass(trees), `[[`, "edge")

prepared_splits <- function(edges, n) {
  nb <- (n + 7L) %/% 8L
  lapply(edges, function(edge) {
    parts <- unclass(prop.part(structure(list(edge = edge, tip.label = as.character(seq_len(n)),
                                              Nnode = max(edge) - n), class = "phylo"),
                               check.labels = FALSE))[-1L]
    parts <- parts[lengths(parts) > 1L & lengths(parts) < n - 1L]
    bits <- matrix(FALSE, nb * 8L, length(parts))
    bits[cbind(unlist(parts), rep(seq_along(parts), lengths(parts)))] <- TRUE
    matrix(packBits(bits, "raw"), ncol = nb, byrow = TRUE)
  })
}

routine <- function(name, ...) .Call(name, ..., PACKAGE = "Palvetra")

methods <- list(
  greedy = list(greedy_consensus, "_Palvetra_greedyConsensusCpp"),
  loose = list(loose_consensus, "_Palvetra_looseConsensusCpp"),
  majority_plus = list(majority_plus_consensus, "_Palvetra_majorityPlusConsensusCpp"),
  frequency_difference = list(frequency_difference_consensus, "_Palvetra_frequencyConsensusCpp"),
  adams = list(adams_consensus, "_Palvetra_adamsConsensusCpp"),
  rstar = list(rstar_consensus, "_Palvetra_rStarConsensus"),
  local = list(local_consensus, "_Palvetra_localConsensus"),
  quartet = list(quartet_consensus, "_Palvetra_cpp_quartet_consensus"),
  transfer = list(transfer_consensus, "_Palvetra_cpp_transfer_consensus"))

run_pair <- function(name, trees, edges, splits, n) {
  f <- methods[[name]][[1]]
  r <- methods[[name]][[2]]
  exported <- switch(name, local = function() f(trees, TRUE), function() f(trees))
  native <- switch(name,
                   local = function() routine(r, edges, n, TRUE),
                   quartet = function() routine(r, splits, n, FALSE, FALSE, FALSE),
                   transfer = function() routine(r, splits, n, TRUE, FALSE, FALSE, 1L),
                   function() routine(r, edges, n))
  times <- vapply(seq_len(rounds), function(i) {
    c(exported = median_seconds(1, exported()), native = median_seconds(1, native()))
  }, c(exported = 0, native = 0))
  ratio <- median(times["exported", ] / times["native", ])
  cat(sprintf("  %-22s %9.3f s %9.3f s %7.2f\n", name, median(times["exported", ]),
              median(times["native", ]), ratio))
}

sets <- list(
  list(n_tree = 100000L, n_tip = 50L, swaps = 3L, target = 1.5,
       methods = setdiff(names(methods), "local")),
  list(n_tree = 100000L, n_tip = 20L, swaps = 2L, target = 1.5, methods = "local"),
  list(n_tree = 1000L, n_tip = 5000L, swaps = 50L, target = 1.2,
       methods = c("greedy", "loose", "majority_plus", "frequency_difference", "adams",
                   "transfer")))
only <- Sys.getenv("PALVETRA_BENCH_METHODS")
set.seed(25)
for (s in sets) {
  wanted <- if (nzchar(only)) intersect(s$methods, strsplit(only, ",")[[1]]) else s$methods
  if (!length(wanted)) next
  trees <- sample_trees(s$n_tree, s$n_tip, s$swaps)
  edges <- prepared_edges(trees)
  splits <- if (any(c("quartet", "transfer") %in% wanted)) prepared_splits(edges, s$n_tip)
  cat(sprintf("%d trees x %d tips in memory (target: exported within %.1fx the routine)\n",
              s$n_tree, s$n_tip, s$target))
  cat(sprintf("  %-22s %11s %11s %7s\n", "method", "exported", "routine", "ratio"))
  for (name in wanted) run_pair(name, trees, edges, splits, s$n_tip)
}
