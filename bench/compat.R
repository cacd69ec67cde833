# Loose and majority-rule-plus consensus on 1,000 rearranged copies of a base
# tree of 100, 1,000 and 10,000 tips: medians, growth from one size to the
# next, and (for 100 and 1,000 tips) ape's majority-rule consensus on the
# same trees in the same run.
suppressPackageStartupMessages({
  library(Palvetra)
  library(ape)
})

set.seed(20270105)
sizes <- c(100L, 1000L, 10000L)
nTrees <- 1000L
moves <- 5L  # NNIs per copy
apeSizes <- c(100L, 1000L)
reps <- c(`100` = 7L, `1000` = 5L, `10000` = 3L)

source(file.path("bench", "common", "timing.R"))

methods <- c(loose = "looseConsensusCpp", majorityPlus = "majorityPlusConsensusCpp")
results <- list()
for (n in sizes) {
  trees <- phangorn::rNNI(rtree(n), moves = moves, n = nTrees)
  edges <- lapply(trees, function(t) reorder(t, "cladewise")$edge)
  row <- list(tips = n)
  for (m in names(methods)) {
    row[[m]] <- median_seconds(reps[[as.character(n)]],
      .Call(paste0("_Palvetra_", methods[[m]]), edges, n, PACKAGE = "Palvetra"))
  }
  row$ape <- if (n %in% apeSizes) {
    median_seconds(max(3L, reps[[as.character(n)]] - 2L), consensus(trees, p = 0.5))
  } else NA_real_
  results[[length(results) + 1]] <- row
  rm(trees, edges)
  invisible(gc())
}

cat(sprintf("%d trees, %d NNIs per copy; median seconds\n", nTrees, moves))
cat(sprintf("%7s %12s %8s %12s %8s %10s %10s %10s\n", "tips", "loose", "growth",
            "majorityPlus", "growth", "ape p=0.5", "ape/loose", "ape/mplus"))
for (i in seq_along(results)) {
  r <- results[[i]]
  growth <- function(m) if (i == 1) "" else sprintf("%.2f", r[[m]] / results[[i - 1]][[m]])
  apeRatio <- function(m) if (is.na(r$ape)) "" else sprintf("%.1f", r$ape / r[[m]])
  cat(sprintf("%7d %12.4f %8s %12.4f %8s %10s %10s %10s\n", r$tips, r$loose, growth("loose"),
              r$majorityPlus, growth("majorityPlus"),
              if (is.na(r$ape)) "" else sprintf("%.4f", r$ape),
              apeRatio("loose"), apeRatio("majorityPlus")))
}
