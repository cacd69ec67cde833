# Frequency difference consensus on 1,000 rearranged copies of a base tree of
# 100, 1,000 and 10,000 tips and on 1,000 independent random trees of 100
# tips: medians next to the package's greedy consensus on the same trees
# and, for 100 and 1,000 tips, ape's majority-rule consensus; growth from
# one size to the next, and the peak memory the call adds to the process.
suppressPackageStartupMessages({
  library(Palvetra)
  library(ape)
})
source(file.path("bench", "common", "timing.R"))
source(file.path("bench", "common", "trees.R"))

set.seed(20261222)
nTrees <- 1000L

frequency <- function(edges, n) .Call("_Palvetra_frequencyConsensusCpp", edges, n, PACKAGE = "Palvetra")
greedy <- function(edges, n) .Call("_Palvetra_greedyConsensusCpp", edges, n, PACKAGE = "Palvetra")

# The memory one call adds at its peak, measured in a fresh R process so
# that storage freed by earlier calls and kept by the allocator does not
# hide it.
fresh_process_peak_mb <- function(edges, n) {
  file <- tempfile(fileext = ".rds")
  on.exit(unlink(file))
  saveRDS(edges, file)
  code <- sprintf(paste(
    "suppressPackageStartupMessages(library(Palvetra))",
    "source(file.path('bench', 'common', 'timing.R'))",
    "edges <- readRDS('%s')",
    "cat(peak_extra_bytes(function() .Call('_Palvetra_frequencyConsensusCpp', edges, %dL,",
    "PACKAGE = 'Palvetra')) / 2^20)", sep = "\n"), file, n)
  out <- system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(code)), stdout = TRUE)
  as.numeric(out[length(out)])
}

# Seconds per call of `call`, timed over `calls` calls in a row, so that a
# call of a few milliseconds is not lost in the timer's resolution.
per_call <- function(calls, call) {
  gc(FALSE)
  system.time(for (i in seq_len(calls)) call())[["elapsed"]] / calls
}

# The methods run in turns, round after round, so that a busy moment of the
# shared machine slows them alike; the figures are the medians over rounds,
# and the ratios are the medians of each round's ratio. ape, which takes
# seconds on the independent trees, runs in the first apeRounds rounds.
run_set <- function(label, trees, n, rounds, apeRounds) {
  edges <- edge_list(trees)
  calls <- if (n <= 100L) 10L else 1L
  t <- vapply(seq_len(rounds), function(round) c(
    frequency = per_call(calls, function() frequency(edges, n)),
    greedy = per_call(calls, function() greedy(edges, n)),
    ape = if (round <= apeRounds) {
      per_call(1L, function() consensus(trees, p = 0.5, check.labels = FALSE, rooted = TRUE))
    } else NA_real_), numeric(3))
  withApe <- apeRounds > 0
  list(label = label, tips = n, frequency = median(t["frequency", ]),
       greedy = median(t["greedy", ]),
       ape = if (withApe) median(t["ape", ], na.rm = TRUE) else NA_real_,
       toGreedy = median(t["frequency", ] / t["greedy", ]),
       fromApe = if (withApe) median(t["ape", ] / t["frequency", ], na.rm = TRUE) else NA_real_,
       peak = fresh_process_peak_mb(edges, n))
}

results <- list()
for (n in c(100L, 1000L, 10000L)) {
  rounds <- c(`100` = 9L, `1000` = 5L, `10000` = 3L)[[as.character(n)]]
  results[[length(results) + 1]] <- run_set(sprintf("copies, %d tips", n), nni_set(nTrees, n), n,
                                            rounds, if (n <= 1000L) rounds else 0L)
}
results[[length(results) + 1]] <- run_set("independent, 100 tips", random_set(nTrees, 100L), 100L,
                                          9L, 3L)

cat(sprintf(paste("%d trees (copies: 1 to 5 NNIs from one base tree); median seconds per call",
                  "over rounds, ratios the medians of the rounds' ratios\n"), nTrees))
cat(sprintf("%-22s %10s %7s %10s %9s %10s %8s %9s\n", "trees", "frequency", "growth",
            "greedy", "freq/grd", "ape p=0.5", "ape/freq", "peak MB"))
for (i in seq_along(results)) {
  r <- results[[i]]
  growth <- if (i %in% 2:3) sprintf("%.2f", r$frequency / results[[i - 1]]$frequency) else ""
  cat(sprintf("%-22s %10.4f %7s %10.4f %9.2f %10s %8s %9.1f\n", r$label, r$frequency, growth,
              r$greedy, r$toGreedy,
              if (is.na(r$ape)) "" else sprintf("%.4f", r$ape),
              if (is.na(r$ape)) "" else sprintf("%.2f", r$fromApe), r$peak))
}
