# Source text that defines a test helper in a child process.
helper_source <- function(name) {
  paste(name, "<-", paste(deparse(get(name)), collapse = "\n"))
}

test_that("a long greedy consensus stops on Ctrl-C as an interrupt", {
  # A caterpillar against its mirror image: most clusters of one conflict
  # with the other's, and each trial climbs from most of the tips (minutes).
  # Three more tips at the root keep the consensus from ever being binary,
  # so the scan cannot end early.
  ended <- run_interrupted(paste(helper_source("caterpillar"), "
    n <- 200000L
    a <- caterpillar(n)
    inner <- a > n
    a[inner] <- a[inner] + 4L
    a <- rbind(c(n + 4L, n + 5L), cbind(n + 4L, n + 1:3), a)
    storage.mode(a) <- 'integer'
    b <- a
    tip <- b[, 2] <= n
    b[tip, 2] <- n + 1L - b[tip, 2]
    .Call('_Palvetra_greedyConsensusCpp', list(a, b), n + 3L, PACKAGE = 'Palvetra')"))
  expect_identical(ended$result, "interrupt")
  expect_lt(ended$seconds, 5)
})
