# Inputs that once gave wrong answers or no clear error, each in its
# smallest form.
row_of <- function(tips, nTip) as.integer(seq_len(nTip) %in% tips)
triple <- function(sides, lengths, nTip, leaf = rep(1, nTip)) {
  list(membership = matrix(unlist(lapply(sides, row_of, nTip)), ncol = nTip, byrow = TRUE),
       lengths = lengths, leaf = leaf)
}

test_that("a split given in several rows is one edge with the summed length", {
  s <- list(c(3, 4))
  twice <- triple(list(c(3, 4), c(1, 2)), c(1, 1), 4)  # one row per side
  once <- triple(s, 2, 4)
  expect_identical(native_distance(twice, once), 0)
  expect_identical(native_distance(triple(list(c(3, 4), c(3, 4)), c(1, 1), 4), once), 0)
  expect_identical(native_tree_at(twice, twice, 0.5), native_tree_at(once, once, 0))
})

test_that("every point of a geodesic with tiny edges is a tree, at the exact distance", {
  leaf <- rep(0.1, 6)
  a <- triple(list(c(2, 3, 5), c(2, 3)), c(1, 1e-8), 6, leaf)
  b <- triple(list(c(2, 3, 5, 6), c(3, 6)), c(1, 1), 6, leaf)
  b2 <- triple(list(c(2, 3, 5, 6), c(3, 6)), c(2, 0.5), 6, leaf)
  for (t in c(0.75, seq(0.01, 0.99, by = 0.07))) {
    expect_true(bhv_is_tree(native_tree_at(a, b, t)), label = paste("t", t))
    expect_true(bhv_is_tree(native_tree_at(b, a, t)), label = paste("t", t, "back"))
  }
  expect_equal(native_distance(a, b), reference_bhv_distance(a, b), tolerance = 1e-12)
  set.seed(71)
  expect_true(bhv_is_tree(native_mean(list(a, b, b2), 6L, maxIter = 200L)))
  # random trees with edges of 1e-7 to 1e-9 among edges of 1
  set.seed(72)
  for (i in 1:30) {
    n <- sample(6:12, 1)
    x <- random_bhv_tree(n); y <- random_bhv_tree(n)
    x$lengths[runif(length(x$lengths)) < 0.4] <- 10^-runif(1, 7, 9)
    y$lengths[runif(length(y$lengths)) < 0.4] <- 10^-runif(1, 7, 9)
    for (t in runif(5)) expect_true(bhv_is_tree(native_tree_at(x, y, t)), label = paste(i, t))
    if (n <= 7)
      expect_equal(native_distance(x, y), reference_bhv_distance(x, y), tolerance = 1e-9)
  }
})

test_that("the ends of a geodesic are the two trees exactly", {
  a <- triple(list(c(3, 4)), 1e16, 4)
  b <- triple(list(c(2, 4)), 1, 4)
  as_read <- function(x) native_tree_at(x, x, 0)
  expect_identical(native_tree_at(a, b, 1), as_read(b))
  expect_identical(native_tree_at(a, b, 0), as_read(a))
  expect_identical(native_tree_at(b, a, 1), as_read(a))
})

test_that("invalid parameters and trees without tips are errors naming the argument", {
  x <- triple(list(c(3, 4)), 1, 4)
  none <- list(membership = matrix(0L, 1, 0), lengths = 1, leaf = numeric(0))
  mean_of <- function(trees = list(x, x), nTip = 4L, maxIter = 10L, tol = 1e-3, patience = 2L) {
    call_palvetra("cpp_bhv_mean", lapply(trees, `[[`, "membership"),
                  lapply(trees, `[[`, "lengths"), lapply(trees, `[[`, "leaf"),
                  nTip, maxIter, tol, patience)
  }
  nan_split <- x; nan_split$lengths <- NaN
  na_mark <- x; na_mark$membership[1, 3] <- NA
  crossing <- triple(list(c(3, 4), c(2, 4)), c(1, 1), 4)
  inf_leaf <- x; inf_leaf$leaf[2] <- Inf
  cases <- list(
    list(quote(mean_of(tol = NaN)), "cpp_bhv_mean: tol is NaN"),
    list(quote(mean_of(tol = -1)), "cpp_bhv_mean: tol must be a finite number of 0 or more, not -1"),
    list(quote(mean_of(tol = Inf)), "cpp_bhv_mean: tol must be a finite number of 0 or more, not inf"),
    list(quote(mean_of(maxIter = NA_integer_)), "cpp_bhv_mean: maxIter is NA"),
    list(quote(mean_of(patience = NA_integer_)), "cpp_bhv_mean: patience is NA"),
    list(quote(mean_of(nTip = 0L)), "cpp_bhv_mean: nTip must be a positive number of tips, not 0"),
    list(quote(mean_of(nTip = NA_integer_)), "cpp_bhv_mean: nTip must be a positive number of tips, not NA"),
    list(quote(mean_of(list(none, none), nTip = 0L)), "cpp_bhv_mean: nTip must be a positive"),
    list(quote(mean_of(list(x, nan_split))), "cpp_bhv_mean: tree 2: split length 1 is NaN"),
    list(quote(mean_of(list(inf_leaf))), "cpp_bhv_mean: tree 1: the leaf length of tip 2 is Inf"),
    list(quote(native_tree_at(x, x, NaN)), "cpp_bhv_tree_at: t is NaN"),
    list(quote(native_tree_at(x, x, -Inf)), "cpp_bhv_tree_at: t is infinite"),
    list(quote(native_tree_at(x, nan_split, 0.5)), "cpp_bhv_tree_at: tree 2: split length 1 is NaN"),
    list(quote(native_tree_at(inf_leaf, x, 0.5)), "cpp_bhv_tree_at: tree 1: the leaf length of tip 2 is Inf"),
    list(quote(native_distance(none, none)), "cpp_bhv_distance: tree 1 has no tips"),
    # an NA would be read as a mark; crossing splits are not a tree
    list(quote(native_distance(x, na_mark)), "cpp_bhv_distance: tree 2: membership row 1, column 3 is NA"),
    list(quote(mean_of(list(x, na_mark))), "cpp_bhv_mean: tree 2: membership row 1, column 3 is NA"),
    list(quote(native_tree_at(crossing, x, 0)),
         "cpp_bhv_tree_at: tree 1 is not a tree: its splits {3,4} and {2,4} are incompatible"),
    list(quote(mean_of(list(x, crossing))), "cpp_bhv_mean: tree 2 is not a tree: its splits {3,4} and {2,4}"),
    list(quote(native_tree_at(x, none, 0)), "cpp_bhv_tree_at: tree 2 has no tips")
  )
  for (case in cases) expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, label = deparse(case[[1]]))
})

test_that("the all-pairs routine checks its trees and arguments", {
  x <- triple(list(c(3, 4)), 1, 4)
  y <- triple(list(c(3, 4)), 1, 5)
  pairs <- function(trees, nFirst = 0L, nThreads = 1L, progress = NULL) {
    call_palvetra("cpp_bhv_distances", lapply(trees, `[[`, "membership"),
                  lapply(trees, `[[`, "lengths"), lapply(trees, `[[`, "leaf"),
                  nFirst, nThreads, progress)
  }
  cases <- list(
    list(quote(pairs(list(x, y))), "cpp_bhv_distances: tree 2 has 5 tips but tree 1 has 4"),
    list(quote(pairs(list(x, x), nThreads = -1L)), "cpp_bhv_distances: nThreads must be 0"),
    list(quote(pairs(list(x, x), nThreads = NA_integer_)), "cpp_bhv_distances: nThreads must be 0"),
    list(quote(pairs(list(x, x), nThreads = 5000L)), "cpp_bhv_distances: nThreads must be at most 1024"),
    list(quote(pairs(list(x, x), nFirst = 2L)), "cpp_bhv_distances: nFirst must be 0 (all pairs) or between 1 and 1"),
    list(quote(pairs(list(x, x), progress = 1)), "cpp_bhv_distances: progress must be NULL or a function"),
    list(quote(pairs(list(x, list(membership = 1:4, lengths = 1, leaf = rep(1, 4))))), "Not a matrix.")
  )
  for (case in cases) expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, label = deparse(case[[1]]))
  # progress is reported from R's thread while the pairs run; an error there
  # ends the call with that error
  set.seed(73)
  many <- replicate(110, random_bhv_tree(60, drop = 0), simplify = FALSE)
  seen <- NULL
  d <- pairs(many, progress = function(done, total, seconds) {
    seen <<- rbind(seen, c(done, total, seconds))
  })
  expect_identical(d, pairs(many, nThreads = 3L))
  if (!is.null(seen)) {
    expect_true(all(seen[, 1] < seen[, 2] & seen[, 2] == length(d) & seen[, 3] > 0))
    expect_error(pairs(many, progress = function(...) stop("the bar broke")), "the bar broke")
  }
  expect_identical(pairs(list()), numeric(0))
  expect_identical(pairs(list(x)), numeric(0))
  expect_identical(pairs(list(x, y[c("membership", "lengths")], x)[c(1, 3)]), 0)
})
