# Timing and memory measures shared by the benchmarks (sourced, not run by
# `make bench` itself).

# Median elapsed seconds of `reps` evaluations of `expr`, after a gc each.
median_seconds <- function(reps, expr) {
  expr <- substitute(expr)
  env <- parent.frame()
  median(vapply(seq_len(reps), function(i) {
    gc(FALSE)
    system.time(eval(expr, env))[["elapsed"]]
  }, 0))
}

# Elapsed seconds of one whole external process run in `dir`.
process_seconds <- function(command, args, dir, input = NULL) {
  old <- setwd(dir)
  on.exit(setwd(old))
  system.time(system2(command, args, input = input, stdout = FALSE, stderr = FALSE))[["elapsed"]]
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
