# Source text that defines a test helper in a child process.
helper_source <- function(name) {
  paste(name, "<-", paste(deparse(get(name)), collapse = "\n"))
}

test_that("a long greedy consensus stops on Ctrl-C as an interrupt", {
  # caterpillars of 200,000 tips take minutes: every cluster is a bitset
  ended <- run_interrupted(paste(helper_source("caterpillar"), "
    n <- 200000L
    .Call('_Palvetra_greedyConsensusCpp', rep(list(caterpillar(n)), 5), n,
          PACKAGE = 'Palvetra')"))
  expect_identical(ended$result, "interrupt")
  expect_lt(ended$seconds, 5)
})
