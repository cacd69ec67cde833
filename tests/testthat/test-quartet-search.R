# The quartet consensus search: hand-checked cases, a brute-force search over
# the quartet disagreement, and the invariants of its result.
sides_raw <- function(sets, nTip) raw_splits(lapply(sets, tip_side, nTip = nTip), nTip)
none <- function(nTip) matrix(raw(0), 0, (nTip + 7) %/% 8)

test_that("four tips leave room for one split", {
  # {1,2} and {1,3} each in two of three trees: both gain, only one fits
  trees <- list(sides_raw(list(1:2), 4L), sides_raw(list(c(1, 3)), 4L),
                sides_raw(list(1:2, c(1, 3)), 4L))
  for (best in c(FALSE, TRUE)) expect_identical(sum(quartet(trees, 4L, best = best)$included), 1L)
})

test_that("the majority start takes splits in more than half of the trees", {
  # {1,2} in both trees is seeded, {3,4} in one is not; on 6 tips adding
  # {3,4} later gains nothing (every quartet it resolves: one tree agrees,
  # one leaves it unresolved)
  trees <- list(sides_raw(list(1:2, 3:4), 6L), sides_raw(list(1:2), 6L))
  expect_identical(quartet(trees, 6L, majority = TRUE)$included, c(TRUE, FALSE))
})

test_that("tip splits are never moved by the search", {
  # {3} and the empty split in every tree, next to {1,2} of 6
  trees <- rep(list(sides_raw(list(3, integer(0), 1:2), 6L)), 3)
  for (best in c(FALSE, TRUE)) {
    expect_identical(quartet(trees, 6L, best = best)$included, c(FALSE, FALSE, TRUE))
    expect_identical(quartet(trees, 6L, majority = TRUE, best = best)$included,
                     c(TRUE, TRUE, TRUE))
  }
})

test_that("the greedy start adds compatible splits beyond the majority", {
  # 5 tips, four trees: {1,2} in three, {3,4} in two. {3,4} gains exactly 0
  # (its quartets other than (1,2,3,4): two trees agree, two unresolved), so
  # the search neither adds nor drops it; only the greedy start takes it,
  # whatever init_majority says
  trees <- list(sides_raw(list(1:2, 3:4), 5L), sides_raw(list(1:2, 3:4), 5L),
                sides_raw(list(1:2), 5L), none(5L))
  for (best in c(FALSE, TRUE)) {
    expect_identical(quartet(trees, 5L, best = best)$included, c(TRUE, FALSE))
    expect_identical(quartet(trees, 5L, majority = TRUE, best = best)$included,
                     c(TRUE, FALSE))
    expect_identical(quartet(trees, 5L, greedy = TRUE, best = best)$included,
                     c(TRUE, TRUE))
    expect_identical(quartet(trees, 5L, majority = TRUE, greedy = TRUE, best = best),
                     quartet(trees, 5L, greedy = TRUE, best = best))
  }
})

test_that("both searches move as a brute-force search over the disagreement", {
  # distinct counts fix the visit order; trees list crossing splits
  set.seed(83)
  differ <- 0
  for (i in 1:30) {
    nTip <- sample(5:9, 1)
    x <- distinct_count_splits(nTip, sample(3:10, 1))
    tally <- reference_tally(x$trees, nTip)
    first <- quartet(x$trees, nTip)
    sides <- result_sides(first, nTip)
    key <- function(s) paste(as.integer(s), collapse = "")
    counts <- x$counts[match(vapply(sides, key, ""), vapply(x$sides, key, ""))]
    majority <- counts > length(x$trees) / 2
    starts <- list(logical(length(sides)))
    pairwise <- outer(seq_along(sides), seq_along(sides), Vectorize(function(i, j) {
      !majority[i] || !majority[j] || sides_compatible(sides[[i]], sides[[j]])
    }))
    if (all(pairwise) && sum(majority) <= nTip - 3) starts <- c(starts, list(majority))
    for (best in c(FALSE, TRUE)) for (k in seq_along(starts)) {
      expected <- reference_quartet_search(tally, sides, counts, nTip, starts[[k]], best)
      expect_identical(quartet(x$trees, nTip, majority = k == 2, best = best)$included,
                       expected)
    }
    differ <- differ + !identical(quartet(x$trees, nTip, best = TRUE)$included,
                                  first$included)
  }
  expect_gt(differ, 0)  # the cases tell first from best improvement
})

test_that("the result is a compatible local optimum no worse than its start", {
  set.seed(84)
  for (i in 1:12) {
    nTip <- sample(6:12, 1)
    nTrees <- sample(2:20, 1)
    trees <- random_split_list(nTip, nTrees, crossing = 0.3)
    tally <- reference_tally(trees, nTip)
    for (majority in c(FALSE, TRUE)) for (best in c(FALSE, TRUE)) {
      res <- tryCatch(quartet(trees, nTip, majority = majority, best = best),
                      error = function(e) NULL)
      if (is.null(res)) next  # crossing majority splits
      sides <- result_sides(res, nTip)
      chosen <- sides[res$included]
      expect_true(all(outer(seq_along(chosen), seq_along(chosen), Vectorize(
        function(i, j) sides_compatible(chosen[[i]], chosen[[j]])))))
      start <- if (majority) {
        pool <- reference_pool(trees, nTip)
        pool$counts <- vapply(seq_along(pool$counts), function(s)
          sum(vapply(pool$members, function(m) s %in% m, TRUE)), 0L)
        pool$counts > nTrees / 2
      } else logical(length(sides))
      expect_lte(sum(res$included), max(nTip - 3, sum(start)))
      now <- quartet_disagreement(tally, chosen, nTip)
      expect_lte(now, quartet_disagreement(tally, sides[start], nTip))
      after <- quartet_move_disagreements(tally, sides, res$included, nTip)
      expect_true(all(is.na(after) | after >= now))
    }
  }
})

test_that("more than 65,535 trees give the selection of their proportions", {
  # counts scale with the number of trees, and so every gain: 40,000 and
  # 30,000 copies of two trees select as 4 and 3 copies do
  a <- sides_raw(list(1:2, 1:3, 5:6), 7L)
  b <- sides_raw(list(c(1, 4), 1:3, 6:7), 7L)
  few <- c(rep(list(a), 4), rep(list(b), 3))
  many <- c(rep(list(a), 40000), rep(list(b), 30000))
  for (best in c(FALSE, TRUE)) for (majority in c(FALSE, TRUE)) {
    expected <- quartet(few, 7L, majority = majority, best = best)
    expect_identical(quartet(many, 7L, majority = majority, best = best), expected)
  }
  # pool {1,2}, {1,2,3}, {5,6}, {1,4}, {6,7}: the more frequent tree wins
  expect_identical(quartet(few, 7L)$included, c(TRUE, TRUE, TRUE, FALSE, FALSE))
})
