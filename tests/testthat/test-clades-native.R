# The clade routines called directly, on hand-checked trees.

e <- function(...) matrix(as.integer(c(...)), ncol = 2, byrow = TRUE)
t12 <- e(5,6, 6,1, 6,2, 5,7, 7,3, 7,4)   # ((1,2),(3,4))
t13 <- e(5,6, 6,1, 6,3, 5,7, 7,2, 7,4)   # ((1,3),(2,4))
call_clades <- function(name, ...) .Call(paste0("_Palvetra_", name), ..., PACKAGE = "Palvetra")

test_that("clusters and splits are counted per run, most frequent first", {
  rooted <- call_clades("cladeCountsCpp", list(t12, t12, t13), 4L, c(1L, 1L, 2L), TRUE)
  expect_identical(rooted$pattern, c("**..", "..**", "*.*.", ".*.*"))
  expect_identical(rooted$count, matrix(c(2L, 2L, 0L, 0L, 0L, 0L, 1L, 1L), 4))
  expect_identical(rooted$trees, c(2L, 1L))
  expect_true(rooted$rooted)
  # as splits, {1,2} and {3,4} are one, written away from tip 1
  unrooted <- call_clades("cladeCountsCpp", list(t12, t12, t13), 4L, c(1L, 1L, 2L), FALSE)
  expect_identical(unrooted$pattern, c("..**", ".*.*"))
  expect_identical(unrooted$count, matrix(c(2L, 0L, 0L, 1L), 2))
  expect_false(unrooted$rooted)
  # NA: two children at every root, so clusters
  expect_true(call_clades("cladeCountsCpp", list(t12, t13), 4L, c(1L, 1L), NA)$rooted)
  star3 <- e(5,1, 5,2, 5,6, 6,3, 6,4)      # (1,2,(3,4)): three at the root
  expect_false(call_clades("cladeCountsCpp", list(t12, star3), 4L, c(1L, 1L), NA)$rooted)
})

test_that("a collapsed chain and a bifurcating root add their lengths", {
  chain <- e(5,8, 8,6, 6,1, 6,2, 5,7, 7,3, 7,4)  # node 8 has one child
  a <- call_clades("cladeAnnotationsCpp", list(chain), list(c(1, 2, 3, 4, 5, 6, 7)), 4L,
                   1L, TRUE, t12, 1L)
  expect_equal(a$length_mean, c(3, 4, 6, 7, NaN, 3, 5))
  expect_equal(a$height_mean, c(6, 5, 1, 0, 12, 9, 7))
  # unrooted, the root's two edges (lengths 1 and 5) are the split {3,4}
  s <- call_clades("cladeAnnotationsCpp", list(t12), list(c(1, 2, 3, 4, 5, 6)), 4L,
                   1L, FALSE, e(5,1, 5,2, 5,6, 6,3, 6,4), 1L)
  expect_equal(s$length_mean, c(2, 3, 5, 6, NaN, 5))
  expect_identical(s$count[, 1], rep(1L, 6))
  expect_null(s$height_mean)
})

test_that("the majority tree comes as ape numbers it", {
  m <- call_clades("majorityTreeCpp", list(t12, t12, t13), 4L, TRUE, 0.5)
  expect_identical(m$edge, e(5,6, 6,1, 6,2, 5,7, 7,3, 7,4))
  expect_identical(m$count, c(3L, 2L, 2L))
  strict <- call_clades("majorityTreeCpp", list(t12, t12, t13), 4L, TRUE, 1)
  expect_identical(strict$edge, e(5,1, 5,2, 5,3, 5,4))
})

test_that("the MCC routine picks the first of the best trees", {
  best <- call_clades("mccTreeCpp", list(t13, t12, t12), list(), 4L, c(1L, 1L, 1L), 1L)
  expect_identical(best$tree, 2L)
  expect_equal(best$log_credibility, 2 * log(2 / 3))
  expect_equal(best$annotations$count[, 1], c(3L, 3L, 3L, 3L, 3L, 2L, 2L))
})

test_that("bad input ends with the routine's error", {
  expect_error(call_clades("cladeCountsCpp", list(t12), 4L, c(1L, 2L), TRUE),
               "cladeCountsCpp: 2 run number\\(s\\) for 1 tree\\(s\\)")
  expect_error(call_clades("cladeCountsCpp", list(t12, t12), 4L, c(2L, 2L), TRUE),
               "cladeCountsCpp: run 1 has no trees")
  expect_error(call_clades("cladeCountsCpp", list(t12), 4L, NA_integer_, TRUE),
               "cladeCountsCpp: tree 1: run number")
  expect_error(call_clades("cladeCountsCpp", list(e(3,1, 3,2)), 2L, 1L, FALSE),
               "cladeCountsCpp: splits need at least three tips")
  expect_error(call_clades("majorityTreeCpp", list(t12), 4L, TRUE, 0.3),
               "majorityTreeCpp: p must be between 0.5 and 1")
  expect_error(call_clades("cladeAnnotationsCpp", list(t12), list(), 4L, 1L, TRUE, e(5,6, 6,1), 1L),
               "cladeAnnotationsCpp: the annotated tree: tree 1: tip 2 is not the child")
  expect_error(call_clades("cladeAnnotationsCpp", list(t12), list(c(1, 2)), 4L, 1L, TRUE, t12, 1L),
               "cladeAnnotationsCpp: tree 1: 2 edge length\\(s\\) for 6 rows")
  expect_error(call_clades("mccTreeCpp", list(t12, e(5,6, 6,1)), list(), 4L, c(1L, 1L), 1L),
               "mccTreeCpp: tree 2: tip 2 is not the child of any row")
  expect_error(call_clades("mccTreeCpp", list(t12), list(), 4L, 1L, -1L),
               "mccTreeCpp: the thread count must be 0")
})
