# The greedy transfer search, by hand-checked cases and against a brute-force
# search over the objective F on random split sets.
sides_raw <- function(sets, nTip) raw_splits(lapply(sets, tip_side, nTip = nTip), nTip)
flags <- function(res) res$included

test_that("the majority start needs strictly more than half of the trees", {
  # {1,2} and {1,3} on 4 tips: each in half of the trees, and adding either
  # gains exactly nothing (one tree gains 1, the other loses 1)
  half <- list(sides_raw(list(1:2), 4L), sides_raw(list(c(1, 3)), 4L))
  expect_identical(flags(transfer(half, 4L, majority = TRUE)), c(FALSE, FALSE))
  expect_identical(flags(transfer(half, 4L)), c(FALSE, FALSE))
  # in two of three trees {1,2} starts selected, and the 4 - 3 = 1 split the
  # search may hold is taken
  most <- c(half, list(sides_raw(list(1:2), 4L)))
  expect_identical(flags(transfer(most, 4L, majority = TRUE)), c(TRUE, FALSE))
})

test_that("splits with light side 0 or 1 are never added but stay when started", {
  # tip split {3}, the empty split and {1,2,3} on 6 tips, in every tree
  sets <- list(3, integer(0), 1:3)
  trees <- rep(list(sides_raw(sets, 6L)), 3)
  for (best in c(FALSE, TRUE)) for (normalize in c(FALSE, TRUE)) {
    expect_identical(flags(transfer(trees, 6L, normalize, best)), c(FALSE, FALSE, TRUE))
    expect_identical(flags(transfer(trees, 6L, normalize, best, majority = TRUE)),
                     c(TRUE, TRUE, TRUE))
  }
})

test_that("at most three tips leave no room for additions", {
  for (nTip in 1:3) {
    trees <- list(sides_raw(list(1, 2, integer(0))[seq_len(nTip)], nTip))
    res <- transfer(trees, nTip)
    expect_false(any(res$included))
    expect_true(all(transfer(trees, nTip, majority = TRUE)$included))
  }
  three <- list(sides_raw(list(1:2, 2:3), 3L), sides_raw(list(1:2), 3L))
  expect_identical(flags(transfer(three, 3L, normalize = FALSE)), c(FALSE, FALSE))
})

test_that("first improvement takes the first gain, best improvement the largest", {
  # 6 tips, unnormalised; pool {1,2,3}, {1,2}, {1,2,4} (counts 1, visited in
  # this order); {1,2,3} and {1,2,4} cross. From the empty selection the
  # gains are 1, 2 and 0. First improvement adds {1,2,3}, then {1,2} (gain
  # 1); best improvement adds {1,2} and then finds no gain.
  trees <- list(sides_raw(list(1:3), 6L), sides_raw(list(1:2, c(1, 2, 4)), 6L))
  expect_identical(flags(transfer(trees, 6L, normalize = FALSE)), c(TRUE, TRUE, FALSE))
  expect_identical(flags(transfer(trees, 6L, normalize = FALSE, best = TRUE)),
                   c(FALSE, TRUE, FALSE))
  # {1,3} and {1,2} on 4 tips, both in two of three trees and both gaining 1;
  # only one fits, and the tie goes to the earlier one
  tie <- list(sides_raw(list(c(1, 3)), 4L), sides_raw(list(1:2), 4L),
              sides_raw(list(1:2, c(1, 3)), 4L))
  for (normalize in c(FALSE, TRUE))
    expect_identical(flags(transfer(tie, 4L, normalize, best = TRUE)), c(TRUE, FALSE))
})

# Random split sets: copies of one tree on 6 to 70 tips (a second 64-bit
# word from 65 tips on), with sides flipped, spare bits set and tip splits
# added; and copies of two unrelated trees, whose majority start the search
# takes apart again.
random_split_sets <- function() {
  set.seed(5)
  one_base <- lapply(c(6L, 11L, 23L, 40L, 64L, 70L), function(nTip) {
    splits <- lapply(rearranged_trees(nTip, sample(3:6, 1), moves = 3), edge_raw_splits,
                     nTip = nTip, flip = TRUE, junk = TRUE)
    splits[[1]] <- rbind(splits[[1]], sides_raw(list(2, nTip), nTip))
    list(nTip = nTip, splits = splits)
  })
  set.seed(11)
  two_bases <- lapply(c(9L, 14L, 20L, 27L, 30L, 24L), function(nTip) {
    trees <- c(rearranged_trees(nTip, 3, moves = 2), rearranged_trees(nTip, 2, moves = 2))
    list(nTip = nTip, splits = lapply(trees, edge_raw_splits, nTip = nTip, flip = TRUE))
  })
  c(one_base, two_bases)
}

test_that("random split sets reach the brute-force search's selection, a local optimum of F", {
  for (case in random_split_sets()) {
    nTip <- case$nTip
    splits <- case$splits
    pool <- reference_pool(splits, nTip)
    for (normalize in c(FALSE, TRUE)) {
      ref <- reference_tables(pool, normalize)
      for (majority in c(FALSE, TRUE)) for (best in c(FALSE, TRUE)) {
        info <- paste(nTip, "tips, normalize", normalize, "majority", majority, "best", best)
        got <- flags(transfer(splits, nTip, normalize, best, majority))
        start <- if (majority) majority_start(ref, length(splits)) else logical(length(got))
        # integer weights make F exact, so the two searches must agree
        if (!normalize) expect_identical(got, reference_search(ref, start, best), info = info)
        # counts are over rows, and a rooted tree lists its root split twice,
        # so a majority start may cross itself; what the search adds may not
        expect_true(all(ref$compat[got & !start, got]), info = info)
        if (!majority) expect_true(all(ref$compat[got, got]), info = info)
        expect_lte(sum(got), max(sum(start), nTip - 3))
        f <- objective(ref, got)
        expect_true(all(move_objectives(ref, got) >= f - 1e-9, na.rm = TRUE), info = info)
        expect_lte(f, objective(ref, start) + 1e-9)
      }
    }
  }
})

test_that("the thread count does not change the result", {
  set.seed(9)
  nTip <- 90L
  splits <- lapply(rearranged_trees(nTip, 30, moves = 4), edge_raw_splits, nTip = nTip,
                   flip = TRUE)
  for (best in c(FALSE, TRUE)) {
    one <- transfer(splits, nTip, best = best, majority = TRUE, threads = 1L)
    expect_gt(sum(one$included), 10)
    for (threads in c(2L, 4L, 0L))
      expect_identical(transfer(splits, nTip, best = best, majority = TRUE,
                                threads = threads), one)
  }
})
