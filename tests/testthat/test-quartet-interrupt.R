# Ctrl-C reaches a long quartet consensus: a child R process runs one that
# would take minutes (50,000 trees on 100 tips) and receives SIGINT.
test_that("an interrupt ends a long quartet consensus, leaving R usable", {
  skip_on_os("windows")
  dir <- tempfile("quartet-interrupt")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  file <- function(name) file.path(dir, name)
  lib <- dirname(system.file(package = "Palvetra"))
  writeLines(c(
    sprintf(".libPaths(c(%s, .libPaths()))", deparse(lib)),
    "library(Palvetra)",
    "# a caterpillar: row r marks tips 1 .. r + 1, 13 bytes of 8 tips",
    "bits <- outer(1:97, 1:104, function(r, t) t <= r + 1)",
    "tree <- t(apply(bits, 1, packBits, type = 'raw'))",
    "trees <- rep(list(tree), 50000)",
    sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(file("pid"))),
    "outcome <- tryCatch({",
    "  .Call('_Palvetra_cpp_quartet_consensus', trees, 100L, FALSE, FALSE, FALSE,",
    "        PACKAGE = 'Palvetra')",
    "  'finished'",
    "}, interrupt = function(e) 'interrupted')",
    "after <- .Call('_Palvetra_consensus_rcpp_selfcheck', PACKAGE = 'Palvetra')",
    sprintf("writeLines(c(outcome, after), %s)", deparse(file("outcome")))
  ), file("child.R"))
  rscript <- file.path(R.home("bin"), "Rscript")
  system2(rscript, c("--vanilla", shQuote(file("child.R"))), wait = FALSE,
          stdout = file("child.log"), stderr = file("child.log"))
  waited <- 0
  while (!file.exists(file("pid")) && waited < 60) {
    Sys.sleep(0.1)
    waited <- waited + 0.1
  }
  expect_true(file.exists(file("pid")))
  Sys.sleep(1.5)  # well into the tally
  tools::pskill(as.integer(readLines(file("pid"))), tools::SIGINT)
  waited <- 0
  while (!file.exists(file("outcome")) && waited < 10) {
    Sys.sleep(0.1)
    waited <- waited + 0.1
  }
  expect_true(file.exists(file("outcome")))
  expect_identical(readLines(file("outcome")), c("interrupted", "42"))
})
