# Ctrl-C stops long tree-space jobs: a child R process gets SIGINT while it
# runs one and must end soon, with an interrupt.
test_that("a long all-pairs job and a long mean stop on Ctrl-C", {
  jobs <- list(
    # about 180,000 pairs of random 1,000-tip trees: well over ten seconds
    # on two threads
    "all pairs" = "set.seed(1); trees <- ape::rmtree(600, 1000)
      bhv_distance(trees, threads = 2L)",
    # a mean on four tips that would run for hours: tol 0 is never met
    "mean" = "x <- list(matrix(c(0L, 0L, 1L, 1L), 1), matrix(c(0L, 1L, 0L, 1L), 1))
      .Call('_Palvetra_cpp_bhv_mean', x, list(1, 2), list(rep(1, 4), rep(2, 4)), 4L,
            .Machine$integer.max, 0, .Machine$integer.max, PACKAGE = 'Palvetra')")
  for (name in names(jobs)) {
    ended <- run_interrupted(jobs[[name]], after = 0.5)
    expect_identical(ended$result, "interrupt", label = name)
    expect_lt(ended$seconds, 3, label = name)
  }
})
