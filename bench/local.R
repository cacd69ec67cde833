# Local consensus on 10 trees of 12, 16 and 20 tips, for both costs (inner
# nodes and resolved triplets): median time, time per tip set of the 2^n
# the method visits, growth from one size to the next, and peak extra
# memory next to the 2^n-entry cost table. Two inputs: independent random
# trees (hardly any triplet is shared) and rearranged copies of one tree
# (many are). No other package computes this consensus, so there is no peer.
# Then the time from SIGINT to the end of 20-tip calls run in a child R
# process, for the longest input found (four cherries and twelve loose tips,
# about two seconds) and for 300,000 copies of one tree (most of the time
# spent reading triplets).
suppressMessages({
  library(ape)
  library(phangorn)
  library(Palvetra)
})

set.seed(20270110)
sizes <- c(12L, 16L, 20L)
nTrees <- 10L
reps <- c(`12` = 7L, `16` = 5L, `20` = 3L)

local_consensus <- function(edges, nTip, minNodes) {
  .Call("_Palvetra_localConsensus", edges, nTip, minNodes, PACKAGE = "Palvetra")
}

source(file.path("bench", "common", "trees.R"))

# Copies after 0 to 3 SPR moves (on the unrooted tree, then rooted on the
# same tip), about 15% of inner edges collapsed.
rearranged_set <- function(nTrees, nTip) {
  base <- rtree(nTip, rooted = FALSE, tip.label = paste0("t", seq_len(nTip)))
  trees <- rSPR(base, moves = sample(0:3, nTrees, replace = TRUE))
  lapply(trees, function(tr) {
    tr <- root(tr, "t1", resolve.root = TRUE)
    tr$edge.length <- ifelse(runif(nrow(tr$edge)) < 0.15, 0, 1)
    tr$edge.length[tr$edge[, 2] <= nTip] <- 1
    canonical_tips(di2multi(tr), nTip)
  })
}

# Extra resident memory at the peak of one call, in bytes, measured in a
# fresh R process so that blocks freed by earlier calls are not reused
# (Linux: the high-water mark is reset through clear_refs first).
peak_extra_bytes <- function(edges, n, minNodes) {
  if (!file.exists("/proc/self/clear_refs")) return(NA_real_)
  input <- tempfile(fileext = ".rds")
  saveRDS(list(edges = edges, n = n, minNodes = minNodes), input)
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(Palvetra)",
    sprintf("x <- readRDS('%s')", input),
    "kb <- function(f) as.numeric(gsub('[^0-9]', '', grep(paste0('^', f, ':'), readLines('/proc/self/status'), value = TRUE)))",
    # a first, tiny call pays for what any call loads once
    "invisible(.Call('_Palvetra_localConsensus', list(matrix(c(3L, 3L, 1L, 2L), 2)), 2L, TRUE, PACKAGE = 'Palvetra'))",
    # so does the first reset of the high-water mark
    "for (i in 1:2) { invisible(gc()); writeLines('5', '/proc/self/clear_refs'); before <- kb('VmRSS') }",
    "invisible(.Call('_Palvetra_localConsensus', x$edges, x$n, x$minNodes, PACKAGE = 'Palvetra'))",
    "cat(1024 * (kb('VmHWM') - before))"), script)
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE,
                 env = sprintf("R_LIBS='%s'", libs))
  as.numeric(out[length(out)])
}

# Median over `times` rounds of the mean time of one call, each round
# calling often enough to fill a tenth of a second.
median_time <- function(f, times) {
  calls <- 1L
  while ((t <- system.time(for (i in seq_len(calls)) f())[["elapsed"]]) < 0.1) calls <- 2L * calls
  median(c(t / calls, vapply(seq_len(times - 1), function(i) {
    system.time(for (i in seq_len(calls)) f())[["elapsed"]] / calls
  }, 0)))
}

cat(sprintf("%d trees; median seconds, ns per tip set (time / 2^n), growth, peak extra MB; cost table 4 * 2^n bytes\n",
            nTrees))
cat(sprintf("%-11s %-9s %5s %9s %9s %7s %9s %9s\n", "input", "cost", "tips", "seconds",
            "ns/set", "growth", "peak MB", "table MB"))
for (kind in c("random", "rearranged")) {
  for (minNodes in c(TRUE, FALSE)) {
    previous <- NA_real_
    for (n in sizes) {
      edges <- edge_list(if (kind == "random") random_set(nTrees, n) else rearranged_set(nTrees, n))
      run <- function() local_consensus(edges, n, minNodes)
      peak <- peak_extra_bytes(edges, n, minNodes)
      seconds <- median_time(run, reps[[as.character(n)]])
      cat(sprintf("%-11s %-9s %5d %9.4f %9.2f %7s %9.1f %9.1f\n", kind,
                  if (minNodes) "nodes" else "triplets", n, seconds, 1e9 * seconds / 2^n,
                  if (is.na(previous)) "" else sprintf("%.1f", seconds / previous),
                  peak / 2^20, 4 * 2^n / 2^20))
      previous <- seconds
    }
  }
}

# The same 20-tip call run by this process once, then in a child that gets
# SIGINT `after` seconds into it; the child notes when its interrupt handler
# ran, so the delay is measured on one clock without file polling.
cherries <- paste0("((1,2),(3,4),(5,6),(7,8),", paste(9:20, collapse = ","), ")")
cherry_tree <- read.tree(text = paste0(cherries, ";"))
cherry_tree$tip.label <- paste0("t", cherry_tree$tip.label)
cherry_edge <- canonical_tips(cherry_tree, 20L)$edge

interrupt_delay <- function(setup, call, after) {
  out <- tempfile()
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(Palvetra)", setup,
    sprintf("writeLines('started', '%s.started')", out),
    "res <- tryCatch({", call, "; 'finished'}, interrupt = function(i) 'interrupt')",
    sprintf("writeLines(c(res, format(as.numeric(Sys.time()), digits = 17)), '%s')", out)),
    script)
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)
  pid <- as.integer(system(sprintf("R_LIBS='%s' '%s' '%s' >/dev/null 2>&1 & echo $!", libs,
                                   file.path(R.home("bin"), "Rscript"), script),
                           intern = TRUE))
  while (!file.exists(paste0(out, ".started"))) Sys.sleep(0.01)
  Sys.sleep(after)
  signalled <- as.numeric(Sys.time())
  tools::pskill(pid, tools::SIGINT)
  while (!file.exists(out) || length(readLines(out, warn = FALSE)) < 2) Sys.sleep(0.01)
  ans <- readLines(out)
  c(result = ans[1], delay = as.numeric(ans[2]) - signalled)
}

inputs <- list(
  cherries = list(
    setup = sprintf("edges <- list(%s)", paste(deparse(cherry_edge), collapse = "")),
    call = ".Call('_Palvetra_localConsensus', edges, 20L, FALSE, PACKAGE = 'Palvetra')",
    after = 0.5),
  copies = list(
    setup = sprintf("edges <- rep(list(%s), 300000)", paste(deparse(cherry_edge), collapse = "")),
    call = ".Call('_Palvetra_localConsensus', edges, 20L, FALSE, PACKAGE = 'Palvetra')",
    after = 0.5))

cat("\nSIGINT to the end of a 20-tip call (target under 0.5 s), 5 runs each\n")
for (name in names(inputs)) {
  input <- inputs[[name]]
  env <- new.env()
  eval(parse(text = input$setup), env)
  whole <- system.time(eval(parse(text = input$call), env))[["elapsed"]]
  rm(env)
  runs <- replicate(5, interrupt_delay(input$setup, input$call, input$after))
  delays <- as.numeric(runs["delay", ])
  cat(sprintf("%-9s uninterrupted %.2f s; signal after %.1f s: %s; delay median %.4f s, max %.4f s\n",
              name, whole, input$after, paste(unique(runs["result", ]), collapse = "/"),
              median(delays), max(delays)))
}
