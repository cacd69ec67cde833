# Source text that defines a test helper in a child process.
helper_source <- function(name) {
  paste(name, "<-", paste(deparse(get(name)), collapse = "\n"))
}

test_that("a long greedy consensus stops on Ctrl-C as an interrupt", {
  # A caterpillar against its mirror image: every cluster conflicts with all
  # of the other tree's, and each trial walks most of the tips (minutes).
  ended <- run_interrupted(paste(helper_source("caterpillar"), "
    n <- 200000L
    a <- caterpillar(n)
    b <- a
    tip <- b[, 2] <= n
    b[tip, 2] <- n + 1L - b[tip, 2]
    .Call('_Palvetra_greedyConsensusCpp', list(a, b), n, PACKAGE = 'Palvetra')"))
  expect_identical(ended$result, "interrupt")
  expect_lt(ended$seconds, 5)
})
