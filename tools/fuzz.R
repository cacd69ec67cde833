# Malformed-input campaign: the suite's generators, 10^5 calls or more per
# routine family, in child R processes so that a crash is caught with the
# input that caused it.
# Usage: Rscript tools/fuzz.R [calls per family] [routine,routine,...]
args <- commandArgs(TRUE)
callsPerFamily <- if (length(args)) as.integer(args[1]) else 100000L
only <- if (length(args) > 1) strsplit(args[2], ",", fixed = TRUE)[[1]] else NULL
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
if (crashes > 0L) quit(status = 1)
