# Runs `code` (R source text, with the package attached) in a child R
# process, sends it SIGINT once it has run for `after` seconds, and returns
# how the call ended ("interrupt", "finished" or "error: ...") and how long
# the child took to answer the signal.
run_interrupted <- function(code, after = 1, limit = 30) {
  out <- tempfile()
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(Palvetra)",
    sprintf("writeLines('started', '%s.started')", out),
    "res <- tryCatch({", code, "; 'finished'},",
    "  interrupt = function(i) 'interrupt',",
    "  error = function(e) paste('error:', conditionMessage(e)))",
    sprintf("writeLines(res, '%s')", out)), script)
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)
  pid <- as.integer(system(sprintf("R_LIBS='%s' '%s' '%s' >/dev/null 2>&1 & echo $!", libs,
                                   file.path(R.home("bin"), "Rscript"), script),
                           intern = TRUE))
  started <- Sys.time()
  while (!file.exists(paste0(out, ".started")) && Sys.time() - started < limit)
    Sys.sleep(0.02)
  Sys.sleep(after)
  tools::pskill(pid, tools::SIGINT)
  signalled <- Sys.time()
  while (!file.exists(out) && Sys.time() - signalled < limit) Sys.sleep(0.02)
  answered <- as.numeric(Sys.time() - signalled, units = "secs")
  if (!file.exists(out)) tools::pskill(pid, tools::SIGKILL)
  list(result = if (file.exists(out)) readLines(out) else "no answer", seconds = answered)
}
