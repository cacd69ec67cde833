# Frequency difference consensus on 1,000 rearranged copies of a base tree of
# 100, 1,000 and 10,000 tips and on 1,000 independent random trees of 100
# tips: medians next to the package's greedy consensus on the same trees
# and, for 100 and 1,000 tips, ape's majority-rule consensus; growth from
# one size to the next, and the peak memory the call adds to the process.
suppressPackageStartupMessages({
  library(Palvetra)
  library(ape)
})

set.seed(20261222)
nTrees <- 1000L
moves <- 5L  # NNIs per copy

median_time <- function(f, times) {
  median(vapply(seq_len(times), function(i) {
    invisible(gc(FALSE))
    system.time(f())[["elapsed"]]
  }, 0))
}

# Resident memory in MB, and its high-water mark since the last reset.
memory_mb <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(sub("^[^0-9]*([0-9]+).*$", "\\1", line)) / 1024
}
peak_added_mb <- function(f) {
  invisible(gc(FALSE))
  ok <- tryCatch({ writeLines("5", "/proc/self/clear_refs"); TRUE },
                 error = function(e) FALSE, warning = function(w) FALSE)
  if (!ok) return(NA_real_)
  before <- memory_mb("VmRSS")
  f()
  memory_mb("VmHWM") - before
}

frequency <- function(edges, n) .Call("_Palvetra_frequencyConsensusCpp", edges, n, PACKAGE = "Palvetra")
greedy <- function(edges, n) .Call("_Palvetra_greedyConsensusCpp", edges, n, PACKAGE = "Palvetra")

run_set <- function(label, trees, n, reps, withApe) {
  edges <- lapply(trees, function(t) reorder(t, "cladewise")$edge)
  row <- list(label = label, tips = n)
  row$frequency <- median_time(function() frequency(edges, n), reps)
  row$greedy <- median_time(function() greedy(edges, n), reps)
  row$ape <- if (withApe) {
    median_time(function() consensus(trees, p = 0.5, rooted = TRUE), max(3L, reps - 2L))
  } else NA_real_
  row$peak <- peak_added_mb(function() frequency(edges, n))
  row
}

results <- list()
for (n in c(100L, 1000L, 10000L)) {
  trees <- phangorn::rNNI(rtree(n), moves = moves, n = nTrees)
  reps <- c(`100` = 9L, `1000` = 5L, `10000` = 3L)[[as.character(n)]]
  results[[length(results) + 1]] <- run_set(sprintf("copies, %d tips", n), trees, n, reps, n <= 1000L)
  rm(trees)
}
# Tip k carries label "t<k>" in every tree, so that ape matches the same
# tips the native routines see.
canonical_tips <- function(tree, n) {
  number <- match(tree$tip.label, paste0("t", seq_len(n)))
  tips <- tree$edge[, 2] <= n
  tree$edge[tips, 2] <- number[tree$edge[tips, 2]]
  tree$tip.label <- paste0("t", seq_len(n))
  tree
}
random <- structure(lapply(rmtree(nTrees, 100L), canonical_tips, n = 100L), class = "multiPhylo")
results[[length(results) + 1]] <- run_set("independent, 100 tips", random, 100L, 9L, TRUE)

cat(sprintf("%d trees, %d NNIs per copy; median seconds\n", nTrees, moves))
cat(sprintf("%-22s %10s %7s %10s %9s %10s %8s %9s\n", "trees", "frequency", "growth",
            "greedy", "freq/grd", "ape p=0.5", "ape/freq", "peak MB"))
for (i in seq_along(results)) {
  r <- results[[i]]
  growth <- if (i %in% 2:3) sprintf("%.2f", r$frequency / results[[i - 1]]$frequency) else ""
  cat(sprintf("%-22s %10.4f %7s %10.4f %9.2f %10s %8s %9.1f\n", r$label, r$frequency, growth,
              r$greedy, r$frequency / r$greedy,
              if (is.na(r$ape)) "" else sprintf("%.4f", r$ape),
              if (is.na(r$ape)) "" else sprintf("%.1f", r$ape / r$frequency), r$peak))
}
