# The timing profile of the transfer consensus.
phases <- c("pool_splits", "transfer_dist_mat", "compute_td", "compat_mat", "greedy")
profile <- function(splits, nTip, reps, threads = 1L) {
  call_palvetra("cpp_tc_profile", splits, nTip, TRUE, FALSE, TRUE, reps, threads)
}

test_that("the profile reports five named phase means, with and without the tables", {
  set.seed(2)
  splits <- lapply(rearranged_trees(30, 5), edge_raw_splits, nTip = 30L)
  for (budget in c(NA, 0)) for (reps in 1:2) {
    times <- with_table_budget(budget, profile(splits, 30L, reps, threads = 2L))
    expect_identical(names(times), phases)
    expect_true(all(is.finite(times) & times >= 0))
  }
  empty <- profile(list(matrix(raw(0), 0, 4)), 30L, 1L)
  expect_identical(names(empty), phases)
  expect_true(all(is.finite(empty)))
})

test_that("no repetitions give NaN, negative counts negative zeros", {
  splits <- list(matrix(as.raw(3), 1))
  expect_identical(profile(splits, 5L, 0L), setNames(rep(NaN, 5), phases))
  negative <- profile(splits, 5L, -2L)
  expect_identical(names(negative), phases)
  expect_identical(1 / unname(negative), rep(-Inf, 5))
})
