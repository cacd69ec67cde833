# BHV distance matrices through the R function, next to
# distory::dist.multiPhylo(method = "geodesic") on the same trees: all 1,225
# pairs of 50 trees at 100 tips (rearranged copies of one tree, and
# independent random trees) and at 500 tips (random), with 1 and 4 threads.
# distory runs in a child process stopped after 5 minutes. distory reads
# the root and the pendant edges differently, so only times are compared.
# Then the conversion of 1,000 trees of 500 tips to BHV coordinates (label
# checks included) against the time of 10,000 pair distances at the
# measured rate.
suppressPackageStartupMessages({
  library(Palvetra)
  library(ape)
  library(phangorn)
})
source(file.path("bench", "common", "trees.R"))

peer_seconds <- function(trees, limit = 300) {
  file <- tempfile(fileext = ".rds")
  saveRDS(trees, file)
  script <- tempfile(fileext = ".R")
  writeLines(c("suppressPackageStartupMessages(library(distory))",
               sprintf("trees <- readRDS('%s')", file),
               "t <- system.time(dist.multiPhylo(trees, method = 'geodesic'))[['elapsed']]",
               "cat(t)"), script)
  out <- suppressWarnings(system2("timeout", c(limit, file.path(R.home("bin"), "Rscript"),
                                               script), stdout = TRUE, stderr = FALSE))
  if (length(out) == 0 || is.na(suppressWarnings(as.numeric(out[length(out)])))) NA
  else as.numeric(out[length(out)])
}

set.seed(20240607)
nTrees <- 50
sets <- bhv_sets(nTrees, 500L)

# 1 and 4 threads run in turns, so that a busy moment of the shared machine
# slows both alike; the best of the runs is each figure (noise only adds
# time), the ratio of the medians is shown next to it.
timings <- function(trees, reps) {
  t <- replicate(reps, c(system.time(bhv_distance(trees, threads = 1L))[["elapsed"]],
                         system.time(bhv_distance(trees, threads = 4L))[["elapsed"]]))
  list(one = min(t[1, ]), four = min(t[2, ]), medianRatio = median(t[1, ]) / median(t[2, ]))
}

cat(sprintf("processors online: %s; load average: %s\n", parallel::detectCores(),
            paste(utils::tail(scan("/proc/loadavg", what = "", quiet = TRUE, n = 3), 3),
                  collapse = " ")))
cat(sprintf("BHV distances, all %d pairs of %d trees (bhv_distance, conversion included)\n",
            nTrees * (nTrees - 1) / 2, nTrees))
cat(sprintf("%-20s %9s %9s %9s %10s %10s %10s\n", "set", "1 thr s", "4 thr s",
            "distory s", "vs distory", "4 vs 1 thr", "(medians)"))
rate500 <- NA
for (name in names(sets)) {
  trees <- sets[[name]]
  class(trees) <- "multiPhylo"
  d1 <- bhv_distance(trees, threads = 1L)
  d4 <- bhv_distance(trees, threads = 4L)
  stopifnot(identical(as.vector(d1), as.vector(d4)), all(is.finite(d1)))
  t <- timings(trees, if (name == "random 500 tips") 3L else 7L)
  peer <- peer_seconds(trees)
  if (name == "random 500 tips") rate500 <- t$one / length(d1)
  cat(sprintf("%-20s %9.3f %9.3f %9s %10s %9.1fx %9.1fx\n", name, t$one, t$four,
              if (is.na(peer)) "> 300" else sprintf("%.3f", peer),
              if (is.na(peer)) "-" else sprintf("%.1fx", peer / t$one), t$one / t$four,
              t$medianRatio))
}

# Conversion: label checks and matching, edge-length checks, and the BHV
# triples, as every call does them; the best of three runs.
trees <- rmtree(1000, 500)
convert <- min(replicate(3, system.time({
  Palvetra:::bhv_read(trees, "bench", FALSE)
})[["elapsed"]]))
cat(sprintf(paste("conversion of 1,000 trees of 500 tips: %.2f s; 10,000 pair",
                  "distances of 500 tips at the rate above (1 thread): %.1f s (%.0f times",
                  "the conversion)\n"),
            convert, 10000 * rate500, 10000 * rate500 / convert))
