# Quartet consensus benchmark (the local consensus has its own, bench/local.R).
suppressPackageStartupMessages(library(Palvetra))
source(file.path("bench", "common", "timing.R"))

call_palvetra <- function(name, ...) {
  .Call(paste0("_Palvetra_", name), ..., PACKAGE = "Palvetra")
}

# ==========================================================================
# Quartet consensus
#
# The tally and the whole consensus on 100 and 1,000 trees of 50 and 100
# tips: rearranged copies of a base tree (a few SPR moves, ~15% of the edges
# collapsed) and independent random trees. No peer implements the quartet
# consensus, so the figures are the tally's time per tree and quartet,
# time / (T C(n, 4)), against its 5 ns target, the growth from one size to
# the next, the share of the tally in the whole consensus, and the peak
# extra memory of a consensus run next to the C(n, 4) x 4 int32 tally.
# Trees come from the test suite's generators (base R).
# ==========================================================================
for (helper in c("helper-trees.R", "helper-transfer.R"))
  source(file.path("tests", "testthat", helper))

quartet_inputs <- function(kind, nTip, nTrees) {
  edges <- if (kind == "rearranged") {
    rearranged_trees(nTip, nTrees, moves = 3)
  } else {
    lapply(seq_len(nTrees), function(i) random_tree(nTip))
  }
  lapply(edges, edge_raw_splits, nTip = nTip)
}

elapsed <- function(f) system.time(f())[["elapsed"]]

quartet_row <- function(kind, nTip, nTrees) {
  splits <- quartet_inputs(kind, nTip, nTrees)
  tally <- median(vapply(1:3, function(i) {
    elapsed(function() call_palvetra("quartet_tally_for_tests", splits, nTip))
  }, 0))
  consensus <- function(majority, best) {
    res <- NULL
    time <- NA
    peak <- peak_extra_bytes(function() {
      time <<- elapsed(function() {
        res <<- call_palvetra("cpp_quartet_consensus", splits, nTip, majority, FALSE, best)
      })
    })
    list(time = time, peak = peak, selected = sum(res$included), pool = length(res$included))
  }
  first <- consensus(FALSE, FALSE)
  # with nothing to gain, best improvement makes the same single scan as
  # first improvement; it is timed on the rearranged copies only
  best <- if (kind == "rearranged") consensus(FALSE, TRUE) else list(time = NA)
  majority <- consensus(TRUE, FALSE)
  data.frame(kind = kind, tips = nTip, trees = nTrees, pool = first$pool,
             selected = first$selected, tally_s = tally,
             ns_per_tree_quartet = 1e9 * tally / (nTrees * choose(nTip, 4)),
             first_s = first$time, best_s = best$time, majority_s = majority$time,
             tally_share_first = tally / first$time,
             peak_mb = first$peak / 2^20,
             tally_table_mb = 16 * choose(nTip, 4) / 2^20)
}

set.seed(20261220)
cat("== Quartet consensus\n")
cat(sprintf("processors online: %d; load average at the start: %s\n",
            parallel::detectCores(), paste(strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3],
                                           collapse = " ")))
quartet_rows <- do.call(rbind, lapply(c("rearranged", "random"), function(kind) {
  do.call(rbind, lapply(c(50L, 100L), function(nTip) {
    do.call(rbind, lapply(c(100L, 1000L), function(nTrees) quartet_row(kind, nTip, nTrees)))
  }))
}))
print(format(quartet_rows, digits = 3), row.names = FALSE)
cat("columns: consensus times in s from the empty start (first_s: first improvement,",
    "best_s: best improvement) and from the majority start with first improvement",
    "(majority_s); tally_share_first = tally_s / first_s; peak_mb: peak extra",
    "memory of the first-improvement run (read from VmHWM; below glibc's 32 MB",
    "mmap threshold freed blocks are reused and it reads low)\n")
growth <- with(quartet_rows, tapply(tally_s, list(paste(kind, tips), trees), mean))
cat("tally growth from 100 to 1,000 trees (x10 expected):\n")
print(round(growth[, "1000"] / growth[, "100"], 2))
key <- with(quartet_rows, kind == "rearranged" & tips == 100 & trees == 1000)
cat(sprintf(paste("targets: tally <= 5 ns per tree and quartet: worst %.2f ns;",
                  "1,000 rearranged trees on 100 tips under 60 s: first %.1f s,",
                  "best %.1f s, majority start %.1f s\n"),
            max(quartet_rows$ns_per_tree_quartet), quartet_rows$first_s[key],
            quartet_rows$best_s[key], quartet_rows$majority_s[key]))
