# The greedy transfer search, by hand-checked cases and against a brute-force
# search over the objective F on random split sets.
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

test_that("a matrix that is no tree cannot start the selection with crossing splits", {
  # {1,2} and {1,3} cross on 4 tips; the one matrix gives both, each then in
  # all trees: the first starts selected, the second is left out
  crossing <- list(sides_raw(list(1:2, c(1, 3)), 4L))
  for (budget in c(NA, 0))
    expect_identical(flags(with_table_budget(budget, transfer(crossing, 4L, majority = TRUE))),
                     c(TRUE, FALSE))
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

test_that("random split sets reach the brute-force search's selection, a local optimum of F", {
  # with the N x N tables (the budget read from the system) and without them
  for (budget in c(NA, 0)) for (case in random_split_sets()) {
    nTip <- case$nTip
    splits <- case$splits
    pool <- reference_pool(splits, nTip)
    for (normalize in c(FALSE, TRUE)) {
      ref <- reference_tables(pool, normalize)
      for (majority in c(FALSE, TRUE)) for (best in c(FALSE, TRUE)) {
        info <- paste(nTip, "tips, normalize", normalize, "majority", majority, "best",
                      best, "budget", budget)
        got <- flags(with_table_budget(budget, transfer(splits, nTip, normalize, best,
                                                        majority)))
        start <- if (majority) majority_start(ref, length(splits)) else logical(length(got))
        # integer weights make F exact, so the two searches must agree
        if (!normalize) expect_identical(got, reference_search(ref, start, best), info = info)
        # the splits of a majority of the trees pairwise share a tree
        expect_true(all(ref$compat[got, got]), info = info)
        expect_lte(sum(got), max(sum(start), nTip - 3))
        f <- objective(ref, got)
        expect_true(all(move_objectives(ref, got) >= f - 1e-9, na.rm = TRUE), info = info)
        expect_lte(f, objective(ref, start) + 1e-9)
      }
    }
  }
})

test_that("the majority start counts a tree once for a split and its complement", {
  # {1,2,3} in trees 1 and 2 on 7 tips; tree 3 lists {3,4} and its
  # complement, two rows but one tree of three: {3,4} (crossing {1,2,3})
  # starts unselected and cannot join
  trees <- list(sides_raw(list(1:3), 7L), sides_raw(list(1:3), 7L),
                sides_raw(list(3:4, c(1, 2, 5:7)), 7L))
  for (budget in c(NA, 0)) for (normalize in c(FALSE, TRUE)) for (best in c(FALSE, TRUE))
    expect_identical(flags(with_table_budget(budget, transfer(trees, 7L, normalize, best,
                                                              majority = TRUE))),
                     c(TRUE, FALSE))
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
