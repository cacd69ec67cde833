# Ctrl-C stops long tree-space jobs: a child R process gets SIGINT while it
# runs one and must end soon, with an interrupt.

run_and_interrupt <- function(job) {
  dir <- tempfile("bhv-interrupt")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  script <- file.path(dir, "job.R")
  started <- file.path(dir, "started")
  result <- file.path(dir, "result")
  writeLines(c(
    "suppressPackageStartupMessages(library(Palvetra))",
    job$setup,
    sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(started)),
    sprintf("r <- tryCatch({ %s; 'finished' }, interrupt = function(e) 'interrupted')", job$run),
    sprintf("writeLines(r, %s)", deparse(result))), script)
  system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", shQuote(script)),
          wait = FALSE, stdout = FALSE, stderr = FALSE,
          env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
  deadline <- Sys.time() + 60
  while (!file.exists(started) && Sys.time() < deadline) Sys.sleep(0.05)
  expect_true(file.exists(started))
  Sys.sleep(0.2)
  pid <- as.integer(readLines(started))
  Sys.sleep(0.5)  # well inside the job
  sent <- Sys.time()
  tools::pskill(pid, tools::SIGINT)
  while (!file.exists(result) && Sys.time() < sent + 20) Sys.sleep(0.02)
  took <- as.numeric(Sys.time() - sent, units = "secs")
  if (!file.exists(result)) tools::pskill(pid, tools::SIGKILL)
  Sys.sleep(0.1)
  list(result = if (file.exists(result)) readLines(result) else "still running",
       seconds = took)
}

test_that("a long all-pairs job and a long mean stop on Ctrl-C", {
  skip_on_os("windows")
  jobs <- list(
    # about 7,000 pairs of 250 tips: well over ten seconds on one thread
    "all pairs" = list(setup = "set.seed(1); trees <- ape::rmtree(120, 250)",
                       run = "bhv_distance(trees, threads = 2L)"),
    # a mean on four tips that would run for hours: tol 0 is never met
    "mean" = list(setup = c(
      "x <- list(matrix(c(0L, 0L, 1L, 1L), 1), matrix(c(0L, 1L, 0L, 1L), 1))",
      "f <- function(...) .Call('_Palvetra_cpp_bhv_mean', x, list(1, 2), list(rep(1, 4), rep(2, 4)), 4L, .Machine$integer.max, 0, .Machine$integer.max, PACKAGE = 'Palvetra')"),
      run = "f()"))
  for (name in names(jobs)) {
    outcome <- run_and_interrupt(jobs[[name]])
    expect_identical(outcome$result, "interrupted", label = name)
    expect_lt(outcome$seconds, 3, label = name)
  }
})
