# Tip limits, bad input and the empty pool of the quartet consensus.
row_bytes <- function(...) matrix(as.raw(c(...)), nrow = 1)

test_that("4 and 100 tips are accepted, 3 and 101 are not", {
  expect_identical(quartet(list(row_bytes(0x03)), 4L)$included, TRUE)
  at100 <- raw_splits(list(tip_side(1:2, 100L)), 100L)
  expect_identical(quartet(list(at100), 100L)$included, TRUE)
  expect_error(quartet(list(at100), 101L), "Quartet() supports at most 100 tips.",
               fixed = TRUE)
  expect_error(quartet(list(row_bytes(0x03)), 3L),
               "Need at least 4 tips for quartet consensus.", fixed = TRUE)
  # the tip count is checked before the list is looked at
  expect_error(quartet(list(), 3L), "Need at least 4 tips", fixed = TRUE)
  expect_error(quartet(list("not a matrix"), 101L), "at most 100 tips", fixed = TRUE)
  expect_error(quartet_tally(list(), 101L), "at most 100 tips", fixed = TRUE)
})

test_that("an empty pool gives three empty elements", {
  empty <- list(included = logical(0), raw_splits = matrix(raw(0), 0, 0),
                light_side = integer(0))
  expect_identical(quartet(list(matrix(raw(0), 0, 1)), 5L), empty)
  expect_identical(quartet(list(matrix(raw(0), 0, 2), matrix(raw(0), 0, 2)), 9L,
                           majority = TRUE, greedy = TRUE, best = TRUE), empty)
  expect_identical(quartet_tally(list(matrix(raw(0), 0, 1)), 5L),
                   cbind(1L, matrix(0L, 5, 3)))
})

test_that("bad input stops with the routine's name", {
  one <- row_bytes(0x03)
  cases <- list(
    list(list(), 5L, "cpp_quartet_consensus: the split list is empty"),
    list(list(matrix(raw(0), 0, 0)), 5L,
         "Internal error: n_bytes < 1 in pool_splits (n_tips = 5)."),
    list(list(one), 9L, "cpp_quartet_consensus: split matrix 1 has 1 column(s), expected 2"),
    list(list(one, row_bytes(3, 0)), 5L, "cpp_quartet_consensus: split matrix 2 has 2 column(s)"),
    list(list(one, 1:3), 5L, "Not a matrix."))
  for (case in cases)
    expect_error(quartet(case[[1]], case[[2]]), case[[3]], fixed = TRUE)
  # a narrower matrix without rows holds no split and passes
  expect_identical(quartet(list(row_bytes(0, 0), matrix(raw(0), 0, 1)), 9L)$light_side, 0L)
  expect_error(quartet_tally(list(), 5L), "quartet_tally_for_tests: the split list is empty",
               fixed = TRUE)
})

test_that("NA flags are refused by name; other logical scalars convert", {
  trees <- list(row_bytes(0x03))
  expect_error(quartet(trees, 5L, majority = NA),
               "cpp_quartet_consensus: init_majority must be TRUE or FALSE, not NA", fixed = TRUE)
  expect_error(quartet(trees, 5L, greedy = NA_integer_), "init_greedy must be TRUE or FALSE")
  expect_error(quartet(trees, 5L, best = NA_real_), "best_improvement must be TRUE or FALSE")
  expect_error(quartet(trees, 5L, best = c(TRUE, FALSE)),
               "Expecting a single value: [extent=2].", fixed = TRUE)
  expect_identical(quartet(trees, 5L, majority = 1L, best = 0), quartet(trees, 5L, TRUE))
})

test_that("a majority start that cannot be a tree stops", {
  message <- "Internal error: majority split is incompatible \u2014 please report this bug."
  # {1,2} and {1,3} of 5 cross, both in the only tree
  crossing <- list(raw_splits(list(tip_side(1:2, 5L), tip_side(c(1, 3), 5L)), 5L))
  expect_error(quartet(crossing, 5L, majority = TRUE), message, fixed = TRUE)
  # a tip split takes none of the n_tip - 3 places: on 4 tips {1,2} and {3}
  # are both seeded
  full <- list(raw_splits(list(tip_side(1:2, 4L), tip_side(3, 4L)), 4L))
  expect_identical(quartet(full, 4L, majority = TRUE)$included, c(TRUE, TRUE))
  # the greedy start leaves out a majority split that crosses the start
  expect_identical(quartet(crossing, 5L, majority = TRUE, greedy = TRUE)$included,
                   c(TRUE, FALSE))
})
