# Malformed-input campaign: the suite's generators, 10^5 calls or more per
# routine family, in child R processes so that a crash is caught with the
# input that caused it.
# Usage: Rscript tools/fuzz.R [calls per family] [routine,routine,...] [seed]
# (read_trees is one more name: mutated tree files, as many as the calls,
# drawn from `seed`, 1 by default).
args <- commandArgs(TRUE)
callsPerFamily <- if (length(args)) as.integer(args[1]) else 100000L
only <- if (length(args) > 1) strsplit(args[2], ",", fixed = TRUE)[[1]] else NULL
seedBase <- if (length(args) > 2) as.integer(args[3]) else 1L
batch <- 5000L
helpers <- file.path("tests", "testthat",
                     c("helper-trees.R", "helper-transfer.R", "helper-bhv.R", "helper-malformed.R"))
work <- tempfile("fuzz")
dir.create(work)

child <- file.path(work, "child.R")
writeLines(c(
  "library(Palvetra)",
  sprintf("for (f in c(%s)) source(f)", paste(sprintf("'%s'", normalizePath(helpers)), collapse = ", ")),
  "a <- commandArgs(TRUE)",
  "family <- malformed_families()[[a[1]]]; method <- a[2]",
  "set.seed(as.integer(a[3])); n <- as.integer(a[4]); last <- a[5]",
  "faults <- character(0)",
  "for (i in seq_len(n)) {",
  "  input <- suppressWarnings(family$draw(method))",
  "  saveRDS(input, last, compress = FALSE)",
  "  fault <- judge_malformed_call(family, method, input)",
  "  if (!is.null(fault)) faults <- c(faults, fault)",
  "}",
  "writeLines(c('done', unique(faults)), paste0(last, '.out'))"), child)

source(helpers[4])
families <- local({
  suppressMessages(library(Palvetra))
  for (f in helpers[1:3]) source(f)
  malformed_families()
})
rscript <- file.path(R.home("bin"), "Rscript")
crashes <- 0L
for (name in names(families)) {
  routines <- families[[name]]$routines
  perRoutine <- ceiling(callsPerFamily / length(routines))
  for (method in routines) {
    if (!is.null(only) && !method %in% only) next
    calls <- 0L; faults <- character(0)
    for (b in seq_len(ceiling(perRoutine / batch))) {
      last <- file.path(work, sprintf("%s-%d.rds", method, b))
      log <- paste0(last, ".log")
      status <- system2("timeout", c("300", rscript, child, name, method, b, batch, last),
                        stdout = log, stderr = log)
      out <- paste0(last, ".out")
      if (status != 0 || !file.exists(out)) {
        crashes <- crashes + 1L
        cat(sprintf("%s: batch %d ended with status %d (crash or hang)\n", method, b, status))
        cat(tail(readLines(log), 5), sep = "\n")
        if (file.exists(last)) {
          cat("its last input:\n")
          str(readRDS(last))
        }
        next
      }
      calls <- calls + batch
      faults <- union(faults, readLines(out)[-1])
    }
    cat(sprintf("%-26s %7d calls, %d crash(es) so far, %d kind(s) of fault%s\n", method,
                calls, crashes, length(faults),
                if (length(faults)) paste0(": ", paste(head(faults, 3), collapse = " | ")) else ""))
  }
}
# read_trees on mutated real files (tools/tree_file_mutations.R):
# each read ends in a sound multiPhylo or an error naming read_trees and the
# file. Batches run in parallel child processes, each bounded in time, so a
# crash or a hang is caught with the input that caused it.
if (is.null(only) || "read_trees" %in% only) {
  mutations <- normalizePath(file.path("tools", "tree_file_mutations.R"))
  sources <- normalizePath(c(Sys.glob(file.path("tests", "testthat", "fixtures", "*")),
                             file.path("inst", "extdata", "example-trees.nwk")))
  writeLines(sources, sourceList <- file.path(work, "sources.txt"))
  treeChild <- file.path(work, "read-trees-child.R")
  writeLines(c(
    "suppressMessages(library(Palvetra))",
    sprintf("source('%s')", mutations),
    "a <- commandArgs(TRUE)",
    "set.seed(as.integer(a[1])); n <- as.integer(a[2]); last <- a[3]",
    "sources <- readLines(a[4]); file <- tempfile(fileext = '.tre')",
    "outcomes <- character(n); faults <- character(0)",
    "for (i in seq_len(n)) {",
    "  draw <- draw_tree_file(sources)",
    "  saveRDS(draw, last, compress = FALSE)",
    "  v <- judge_tree_file(draw, file)",
    "  outcomes[i] <- v$outcome",
    "  if (!is.null(v$fault)) faults <- c(faults, paste0(v$fault, ' [', draw$source, ': ',",
    "    paste(draw$mutations, collapse = '+'), ']'))",
    "}",
    "saveRDS(list(outcomes = outcomes, faults = faults), paste0(last, '.out'))"), treeChild)
  treeBatch <- 500L
  batches <- seq_len(ceiling(callsPerFamily / treeBatch))
  runBatch <- function(b) {
    last <- file.path(work, sprintf("read_trees-%d.rds", b))
    log <- paste0(last, ".log")
    status <- system2("timeout", c("600", rscript, treeChild, seedBase * 1000000L + b, treeBatch, last,
                                  sourceList),
                      stdout = log, stderr = log)
    out <- paste0(last, ".out")
    if (status != 0 || !file.exists(out)) {
      return(list(crash = sprintf("batch %d ended with status %d (%s)\n%s", b, status,
                                  if (status == 124) "hang" else "crash",
                                  paste(tail(readLines(log), 5), collapse = "\n")),
                  last = last))
    }
    readRDS(out)
  }
  jobs <- max(1L, parallel::detectCores() - 1L)
  results <- parallel::mclapply(batches, runBatch, mc.cores = jobs, mc.preschedule = FALSE)
  broken <- Filter(function(r) !is.null(r$crash), results)
  for (r in broken) {
    crashes <- crashes + 1L
    cat(r$crash, "\n")
    if (file.exists(r$last)) {
      draw <- readRDS(r$last)
      cat("its last input:", draw$source, paste(draw$mutations, collapse = "+"),
          "saved in", r$last, "\n")
    }
  }
  done <- Filter(function(r) is.null(r$crash), results)
  outcomes <- unlist(lapply(done, `[[`, "outcomes"))
  faults <- unlist(lapply(done, `[[`, "faults"))
  cat(sprintf("read_trees: %d mutated files in %d batches: %d read into trees, %d into no trees, %d errors; %d crash(es) or hang(s), %d fault(s)\n",
              length(outcomes), length(batches), sum(outcomes == "trees"),
              sum(outcomes == "no trees"), sum(!outcomes %in% c("trees", "no trees")),
              length(broken), length(faults)))
  kinds <- sort(table(outcomes[!outcomes %in% c("trees", "no trees")]), decreasing = TRUE)
  for (k in names(kinds)) cat(sprintf("  %7d  %s\n", kinds[[k]], k))
  if (length(faults)) {
    crashes <- crashes + length(faults)
    cat("faults:\n")
    cat(paste0("  ", head(unique(faults), 30)), sep = "\n")
  }
}
if (crashes > 0L) quit(status = 1)
