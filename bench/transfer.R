# Transfer consensus: mean time of each of its five phases with 1, 2 and 4
# OpenMP threads, and the peak memory of one consensus run next to the two
# N x N tables it needs. Two inputs: 1,000 rearranged copies of one tree on
# 200 tips (many repeated splits) and 100 independent random trees on 50
# tips. As a peer on the same trees, ape's prop.part pools the same splits
# as the first phase does.
suppressMessages({
  library(ape)
  library(phangorn)
  library(Palvetra)
})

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

status_kb <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(gsub("[^0-9]", "", line))
}

# Extra resident memory at the peak of `run()`, in bytes (Linux: the
# high-water mark is reset through clear_refs first).
peak_extra_bytes <- function(run) {
  if (!file.exists("/proc/self/clear_refs")) return(NA_real_)
  invisible(gc())
  writeLines("5", "/proc/self/clear_refs")
  before <- status_kb("VmRSS")
  run()
  1024 * (status_kb("VmHWM") - before)
}

phase_profile <- function(splits, nTip, reps, threads) {
  .Call("_Palvetra_cpp_tc_profile", splits, nTip, TRUE, FALSE, FALSE,
        as.integer(reps), as.integer(threads), PACKAGE = "Palvetra")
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
  threads <- c(1L, 2L, 4L)
  times <- sapply(threads, function(th) phase_profile(splits, nTip, reps, th)) / 1000
  colnames(times) <- paste0(threads, if (length(threads)) " thr")
  parallel <- colSums(times[2:4, , drop = FALSE])
  table <- rbind(times, "parallel phases" = parallel, total = colSums(times))
  cat(sprintf("mean phase times in ms over %d run(s):\n", reps))
  print(round(table, 1))
  cat(sprintf("parallel phases, 1 thread / 4 threads: %.2fx; 1 / 2: %.2fx\n",
              parallel[1] / parallel[3], parallel[1] / parallel[2]))
  share <- times[, 1] / sum(times[, 1])
  cat(sprintf("dominant phase with 1 thread: %s, %.0f%% of the run\n",
              names(which.max(share)), 100 * max(share)))

  tables <- 5 * n^2  # int32 distances + byte compatibility
  for (th in c(1L, 4L)) {
    peak <- peak_extra_bytes(function() consensus(th))
    cat(sprintf("peak extra memory, %d thread(s): %.1f MB; N x N tables %.1f MB; ratio %.3f\n",
                th, peak / 2^20, tables / 2^20, peak / tables))
  }

  ours <- median(replicate(5, phase_profile(splits, nTip, 1L, 1L)[["pool_splits"]])) / 1000
  peer <- median(replicate(5, system.time(prop.part(set$trees))[["elapsed"]])) * 1000
  cat(sprintf("pooling splits: pool_splits %.1f ms, ape::prop.part %.1f ms, ratio %.2f\n",
              ours, peer, ours / peer))
}

cat(sprintf("processors online: %s; OMP_NUM_THREADS: %s\n",
            parallel::detectCores(), Sys.getenv("OMP_NUM_THREADS", "unset")))
set.seed(20240605)
report("rearranged copies", rearranged_set(200, 1000), reps = 3)
report("independent random trees", random_set(50, 100), reps = 5)
