# Transfer consensus: mean time of each of its five phases with 1, 2 and 4
# OpenMP threads, and the peak memory of one consensus run next to the two
# N x N tables it needs, with the tables and without them (every cell
# recomputed where it is read). Three inputs: 1,000 rearranged copies of one
# tree on 200 tips (many repeated splits), 100 independent random trees on
# 50 tips, and 1,000 independent random trees on 100 tips (about 68,000
# pooled splits, whose tables would need about 23 GB: run without them). As
# a peer on the same trees, ape's prop.part pools the same splits as the
# first phase does.
suppressMessages({
  library(ape)
  library(phangorn)
  library(Palvetra)
})
source(file.path("bench", "common", "timing.R"))

# One raw row per inner node except the root, tips in the order of `labels`,
# eight to a byte, least significant bit first.
split_matrix <- function(tree, labels) {
  nTip <- length(labels)
  nBytes <- (nTip + 7) %/% 8
  tree <- reorder(tree, "postorder")
  edge <- tree$edge
  below <- matrix(FALSE, max(edge), 8 * nBytes)
  below[cbind(seq_len(nTip), match(tree$tip.label, labels))] <- TRUE
  for (r in seq_len(nrow(edge))) {
    below[edge[r, 1], ] <- below[edge[r, 1], ] | below[edge[r, 2], ]
  }
  inner <- setdiff(unique(edge[, 2]), seq_len(nTip))
  matrix(packBits(t(below[inner, , drop = FALSE]), "raw"), ncol = nBytes, byrow = TRUE)
}

# Copies of a random tree, each after 0 to 3 random SPR moves and with about
# 15% of its edges collapsed.
rearranged_set <- function(nTip, nTrees) {
  base <- rtree(nTip, rooted = FALSE)
  trees <- rSPR(base, moves = sample(0:3, nTrees, replace = TRUE))
  trees <- lapply(trees, function(tr) {
    tr$edge.length <- ifelse(runif(nrow(tr$edge)) < 0.15, 0, 1)
    di2multi(tr)
  })
  class(trees) <- "multiPhylo"
  list(trees = trees, labels = base$tip.label)
}

random_set <- function(nTip, nTrees) {
  trees <- rmtree(nTrees, nTip)
  list(trees = trees, labels = trees[[1]]$tip.label)
}

phase_profile <- function(splits, nTip, reps, threads) {
  .Call("_Palvetra_cpp_tc_profile", splits, nTip, TRUE, FALSE, FALSE,
        as.integer(reps), as.integer(threads), PACKAGE = "Palvetra")
}

# Runs `run` with the tables' memory budget at `bytes` (0: no tables; NA:
# the budget read from the system).
with_table_budget <- function(bytes, run) {
  before <- .Call("_Palvetra_transfer_table_budget_internal", as.double(bytes),
                  PACKAGE = "Palvetra")
  on.exit(.Call("_Palvetra_transfer_table_budget_internal", before, PACKAGE = "Palvetra"))
  run()
}

# Phase times in ms with each thread count, the parallel phases and the
# total below them.
phase_table <- function(splits, nTip, reps, threads) {
  times <- sapply(threads, function(th) phase_profile(splits, nTip, reps, th)) / 1000
  colnames(times) <- paste(threads, "thr")
  parallel <- colSums(times[2:5, , drop = FALSE])
  rbind(times, "phases 2-5" = parallel, total = colSums(times))
}

report <- function(title, set, reps) {
  nTip <- length(set$labels)
  splits <- lapply(set$trees, split_matrix, labels = set$labels)
  consensus <- function(threads) {
    .Call("_Palvetra_cpp_transfer_consensus", splits, nTip, TRUE, FALSE, FALSE,
          as.integer(threads), PACKAGE = "Palvetra")
  }
  result <- consensus(1L)
  n <- length(result$included)
  cat(sprintf("\n== %s: %d trees on %d tips, N = %d pooled splits, %d selected\n",
              title, length(set$trees), nTip, n, sum(result$included)))
  stopifnot(identical(with_table_budget(0, function() consensus(4L)), result))
  threads <- c(1L, 2L, 4L)
  tabled <- phase_table(splits, nTip, reps, threads)
  free <- with_table_budget(0, function() phase_table(splits, nTip, reps, threads))
  cat(sprintf("mean phase times in ms over %d run(s), with the tables:\n", reps))
  print(round(tabled, 1))
  cat("without the tables (cells recomputed; phases 2 and 4 build nothing):\n")
  print(round(free, 1))
  speedup <- function(t) t["total", 1] / t["total", 3]
  cat(sprintf("total, 1 thread / 4 threads: %.2fx with the tables, %.2fx without\n",
              speedup(tabled), speedup(free)))
  cat(sprintf("phases 2-5, 1 thread / 4 threads: %.2fx with the tables, %.2fx without\n",
              tabled["phases 2-5", 1] / tabled["phases 2-5", 3],
              free["phases 2-5", 1] / free["phases 2-5", 3]))
  cat(sprintf("total without / with the tables: %s (1, 2, 4 threads)\n",
              paste(sprintf("%.2fx", free["total", ] / tabled["total", ]), collapse = ", ")))
  share <- tabled[1:5, 1] / sum(tabled[1:5, 1])
  cat(sprintf("dominant phase with 1 thread and the tables: %s, %.0f%% of the run\n",
              names(which.max(share)), 100 * max(share)))

  tables <- 5 * n^2  # int32 distances + byte compatibility
  for (th in c(1L, 4L)) {
    peak <- peak_extra_bytes(function() consensus(th))
    peak_free <- peak_extra_bytes(function() with_table_budget(0, function() consensus(th)))
    cat(sprintf(paste("peak extra memory, %d thread(s): %.1f MB with the tables (N x N",
                      "tables %.1f MB, ratio %.3f), %.1f MB without\n"),
                th, peak / 2^20, tables / 2^20, peak / tables, peak_free / 2^20))
  }

  ours <- median(replicate(5, phase_profile(splits, nTip, 1L, 1L)[["pool_splits"]])) / 1000
  peer <- median(replicate(5, system.time(prop.part(set$trees))[["elapsed"]])) * 1000
  cat(sprintf("pooling splits: pool_splits %.1f ms, ape::prop.part %.1f ms, ratio %.2f\n",
              ours, peer, ours / peer))
}

# A pool whose tables exceed the budget: one run per thread count, its
# phase times and peak memory.
report_large <- function(title, set) {
  nTip <- length(set$labels)
  splits <- lapply(set$trees, split_matrix, labels = set$labels)
  rows <- sum(vapply(splits, nrow, 0L))
  times <- list()
  peaks <- c()
  whole <- c()
  for (th in c(4L, 1L)) {
    peaks[[paste(th)]] <- peak_extra_bytes(function() {
      times[[paste(th)]] <<- phase_profile(splits, nTip, 1L, th)
    })
    whole[[paste(th)]] <- 1024 * status_kb("VmHWM")
  }
  n <- length(.Call("_Palvetra_cpp_transfer_consensus", splits, nTip, TRUE, FALSE, FALSE,
                    4L, PACKAGE = "Palvetra")$included)
  available <- 1024 * as.numeric(gsub("[^0-9]", "", grep("^MemAvailable:",
                                                        readLines("/proc/meminfo"), value = TRUE)))
  cat(sprintf("\n== %s: %d trees on %d tips, %d rows, N = %d pooled splits\n",
              title, length(set$trees), nTip, rows, n))
  cat(sprintf("N x N tables would need %.1f GB; available now %.1f GB, budget a quarter: %s\n",
              5 * n^2 / 1e9, available / 1e9,
              if (5 * n^2 > available / 4) "run without the tables" else "tables held"))
  t <- do.call(cbind, times[c("1", "4")]) / 1e6
  colnames(t) <- c("1 thr", "4 thr")
  t <- rbind(t, total = colSums(t))
  cat("phase times in s:\n")
  print(round(t, 2))
  cat(sprintf("total, 1 thread / 4 threads: %.2fx\n", t["total", 1] / t["total", 2]))
  cat(sprintf(paste("peak extra memory: %.1f MB with 1 thread, %.1f MB with 4; peak",
                    "resident memory of the whole R process: %.0f MB, %.0f MB\n"),
              peaks[["1"]] / 2^20, peaks[["4"]] / 2^20, whole[["1"]] / 2^20,
              whole[["4"]] / 2^20))
}

cat(sprintf("processors online: %s; OMP_NUM_THREADS: %s; load average: %s\n",
            parallel::detectCores(), Sys.getenv("OMP_NUM_THREADS", "unset"),
            paste(readLines("/proc/loadavg"), collapse = "")))
set.seed(20240605)
report("rearranged copies", rearranged_set(200, 1000), reps = 3)
report("independent random trees", random_set(50, 100), reps = 5)
# `Rscript bench/transfer.R small` leaves out the large set (a minute).
if (!"small" %in% commandArgs(TRUE))
  report_large("independent random trees, large", random_set(100, 1000))
