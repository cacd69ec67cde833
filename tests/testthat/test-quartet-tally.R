# The quartet numbering and tally, read through the tally-only routine, and
# the pooling seen in the consensus result.
row_bytes <- function(...) matrix(as.raw(c(...)), nrow = 1)
sides_raw <- function(sets, nTip) raw_splits(lapply(sets, tip_side, nTip = nTip), nTip)

test_that("four tips make one quartet, resolved as the split says", {
  # rows: unresolved, ad|bc (1), ac|bd (2), ab|cd (3)
  cases <- list(list(integer(0), 1L), list(c(1, 4), 2L), list(c(1, 3), 3L),
                list(1:2, 4L), list(3:4, 4L), list(1, 1L), list(1:4, 1L))
  for (case in cases) {
    expected <- matrix(0L, 1, 4)
    expected[1, case[[2]]] <- 1L
    expect_identical(quartet_tally(list(sides_raw(list(case[[1]]), 4L)), 4L), expected)
  }
})

test_that("quartets are ranked lexicographically from 0 to C(n, 4) - 1", {
  # {5,6} of 6 resolves exactly the quartets holding 5 and 6, as ab|cd
  tally <- quartet_tally(list(sides_raw(list(5:6), 6L)), 6L)
  qs <- all_quartets(6L)
  expect_identical(nrow(tally), 15L)
  expect_identical(tally[, 4] == 1L, qs[, 3] == 5 & qs[, 4] == 6)
  expect_identical(tally[nrow(tally), ], c(0L, 0L, 0L, 1L))  # (3, 4, 5, 6)
  expect_identical(quartet_tally(list(sides_raw(list(1:2), 6L)), 6L)[1, ],
                   c(0L, 0L, 0L, 1L))  # (1, 2, 3, 4)
  # at 100 tips the last rank is (97, 98, 99, 100) and the first (1, 2, 3, 4)
  tally <- quartet_tally(list(sides_raw(list(99:100, c(1, 3)), 100L)), 100L)
  expect_identical(nrow(tally), as.integer(choose(100, 4)))
  expect_identical(tally[nrow(tally), ], c(0L, 0L, 0L, 1L))
  expect_identical(tally[1, ], c(0L, 0L, 1L, 0L))
  # {1,3} gives ac|bd to the 97 quartets (1, 2, 3, x) and ab|cd to the
  # C(97, 2) quartets (1, 3, x, y), but for (1, 3, 99, 100), which {99,100}
  # resolved first; {99,100} gives ab|cd to C(98, 2) quartets
  ab_cd <- choose(98, 2) + choose(97, 2) - 1
  expect_equal(colSums(tally), c(nrow(tally) - 97 - ab_cd, 0, 97, ab_cd))
})

test_that("the first row that resolves a quartet gives its state", {
  # {1,2} and {1,3} cross on 4 tips: the first listed wins
  expect_identical(quartet_tally(list(sides_raw(list(1:2, c(1, 3)), 4L)), 4L),
                   matrix(c(0L, 0L, 0L, 1L), 1))
  expect_identical(quartet_tally(list(sides_raw(list(c(1, 3), 1:2), 4L)), 4L),
                   matrix(c(0L, 0L, 1L, 0L), 1))
  # a tree listing a split and its complement counts once; a tree without
  # rows leaves every quartet unresolved
  twice <- rbind(row_bytes(0x03), row_bytes(0x1c))
  expect_identical(quartet_tally(list(twice, matrix(raw(0), 0, 1)), 5L),
                   quartet_tally(list(row_bytes(0x03), matrix(raw(0), 0, 1)), 5L))
  expect_identical(quartet_tally(list(twice), 5L)[, 4], c(1L, 1L, 1L, 0L, 0L))
})

test_that("random split lists tally as the first-row rule says", {
  set.seed(81)
  for (i in 1:25) {
    nTip <- sample(6:16, 1)
    splits <- random_split_list(nTip, sample(2:20, 1), crossing = 0.4)
    expect_identical(quartet_tally(splits, nTip), reference_tally(splits, nTip))
  }
  # more trees than one batch, and many crossing rows in one tree
  splits <- random_split_list(9L, 150L, crossing = 0.1)
  splits[[7]] <- raw_splits(lapply(1:40, function(i) runif(9) < 0.5), 9L)
  expect_identical(quartet_tally(splits, 9L), reference_tally(splits, 9L))
})

test_that("a split and its complement pool into one entry, counted once per tree", {
  res <- quartet(list(row_bytes(0x03), row_bytes(0x1c)), 5L)
  expect_identical(res$raw_splits, row_bytes(0x1c))
  expect_identical(res$light_side, 2L)
  # {1,2} of 5 in two of four trees, one listing it twice: counted twice it
  # would be a majority split; once per tree it is not, and adding it gains
  # nothing (each of its three quartets: two trees agree, two unresolved)
  none <- matrix(raw(0), 0, 1)
  trees <- list(rbind(row_bytes(0x03), row_bytes(0x1c)), row_bytes(0x03), none, none)
  expect_identical(quartet(trees, 5L, majority = TRUE)$included, FALSE)
  trees[[3]] <- row_bytes(0x03)
  expect_identical(quartet(trees, 5L, majority = TRUE)$included, TRUE)
})

test_that("rows marking all tips or none pool as a split of light side 0", {
  res <- quartet(list(rbind(row_bytes(0x1f), row_bytes(0x00), row_bytes(0x03))), 5L)
  expect_identical(res$raw_splits, rbind(row_bytes(0x00), row_bytes(0x1c)))
  expect_identical(res$light_side, c(0L, 2L))
  expect_identical(res$included, c(FALSE, TRUE))
  # spare bits beyond the last tip are cleared, whatever they hold
  res <- quartet(list(row_bytes(0xe3), row_bytes(0xfc)), 5L)
  expect_identical(res$raw_splits, row_bytes(0x1c))
})

test_that("other matrix types are coerced to raw", {
  expected <- quartet(list(row_bytes(0x03), row_bytes(0x1c)), 5L)
  expect_identical(quartet(list(matrix(3L), matrix(28)), 5L), expected)
})
