# R* consensus: median time and time per tree-triplet vote (k * C(n, 3), the
# method's floor) on 100 and 1,000 trees of 50, 100 and 200 tips, the growth
# from one size to the next, and the time from SIGINT to the end of a call.
# No packaged peer computes the R* consensus, so there is no ratio.
suppressPackageStartupMessages(library(Palvetra))
source(file.path("bench", "common", "timing.R"))
source(file.path("bench", "common", "trees.R"))
set.seed(2026)

rstar <- function(edges, nTip) {
  .Call("_Palvetra_rStarConsensus", edges, nTip, PACKAGE = "Palvetra")
}

cat("R* consensus, one core\n")
cat(sprintf("  %-30s %5s %5s %10s %12s %8s\n", "trees", "k", "n", "median s",
            "ns per vote", "growth"))
for (kind in c("independent random", "NNI copies of one")) {
  for (k in c(100L, 1000L)) {
    previous <- NA
    for (n in c(50L, 100L, 200L)) {
      edges <- edge_list(if (kind == "independent random") random_set(k, n) else nni_set(k, n))
      seconds <- median_seconds(if (k * n > 1e5) 5 else 15, rstar(edges, n))
      votes <- k * choose(n, 3)
      cat(sprintf("  %-30s %5d %5d %10.4f %12.3f %8s\n", kind, k, n, seconds,
                  seconds / votes * 1e9,
                  if (is.na(previous)) "" else sprintf("x%.2f", seconds / previous)))
      previous <- seconds
    }
  }
}
cat("  (votes grow x7.5 from 50 to 100 tips and x7.9 from 100 to 200; at 50 tips\n",
    "  the time includes the self-check of the depth table)\n")
edges <- edge_list(random_set(1000, 200))
cat(sprintf("  peak extra memory, 1,000 trees on 200 tips: %.0f MB (depth table %.0f MB)\n",
            peak_extra_bytes(function() rstar(edges, 200L)) / 1e6, 4 * 1000 * 200^2 / 1e6))

# A child process runs the call over and over; the parent sends SIGINT after
# a random delay and reads the time at which the child's interrupt handler
# ran, so the figure is the time from the signal to the end of the call.
interrupt_seconds <- function(setup, tries) {
  dir <- tempfile("rstar-interrupt")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  lib <- dirname(find.package("Palvetra"))
  vapply(seq_len(tries), function(i) {
    ready <- file.path(dir, paste0("ready", i))
    ended <- file.path(dir, paste0("ended", i))
    script <- file.path(dir, paste0("child", i, ".R"))
    writeLines(c(
      sprintf("library(Palvetra, lib.loc = %s); library(ape); set.seed(%d)", deparse(lib), i),
      setup,
      sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(ready)),
      "repeat tryCatch(.Call('_Palvetra_rStarConsensus', edges, nTip, PACKAGE = 'Palvetra'),",
      sprintf("  interrupt = function(e) { writeLines(format(as.numeric(Sys.time()), digits = 17), %s); quit('no') })",
              deparse(ended))), script)
    system2(file.path(R.home("bin"), "Rscript"), script, wait = FALSE,
            stdout = FALSE, stderr = FALSE)
    while (!file.exists(ready)) Sys.sleep(0.02)
    Sys.sleep(runif(1, 0.3, 1.5))
    pid <- as.integer(readLines(ready))
    sent <- as.numeric(Sys.time())
    tools::pskill(pid, tools::SIGINT)
    deadline <- Sys.time() + 30
    while (!file.exists(ended) && Sys.time() < deadline) Sys.sleep(0.005)
    Sys.sleep(0.05)
    if (!file.exists(ended)) {
      tools::pskill(pid, tools::SIGKILL)
      return(NA_real_)
    }
    as.numeric(readLines(ended)) - sent
  }, 0)
}

report_interrupt <- function(label, setup, tries = 10) {
  s <- interrupt_seconds(setup, tries)
  cat(sprintf("  %-44s median %.3f s, max %.3f s over %d signals\n", label,
              median(s), max(s), length(s)))
}

cat("\nSIGINT to the end of an R* call (target under 0.5 s)\n")
report_interrupt("1,000 random trees on 200 tips",
                 "nTip <- 200L; edges <- lapply(1:1000, function(i) rtree(nTip)$edge)")
# Near the guard: a 400 MB depth table, the signal landing in any phase.
report_interrupt("4 random trees on 5,000 tips",
                 "nTip <- 5000L; edges <- lapply(1:4, function(i) rtree(nTip)$edge)")
