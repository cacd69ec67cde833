# Sturm's Frechet mean and its use of R's random generator.
test_that("a single tree is returned as it was read", {
  x <- list(membership = matrix(c(1L, 1L, 0L, 0L, 0L), 1), lengths = 2, leaf = 1:5 + 0)
  set.seed(1)
  seed <- .Random.seed
  expect_identical(native_mean(list(x), 5L),
                   list(membership = matrix(c(0L, 0L, 1L, 1L, 1L), 1), lengths = 2,
                        leaf = 1:5 + 0))
  expect_identical(.Random.seed, seed)
})

test_that("the mean follows the seed and the walk step by step", {
  set.seed(51)
  cases <- list(
    list(rearranged_bhv_trees(12, 4), 12L, 30L, 1e-3, 3L),
    list(replicate(3, random_bhv_tree(20), simplify = FALSE), 20L, 12L, 1e-6, 50L),
    list(replicate(2, random_bhv_tree(8), simplify = FALSE), 8L, 5L, 1e-2, 0L),
    list(rearranged_bhv_trees(9, 5), 9L, 1L, 1e-3, 3L)
  )
  for (case in cases) {
    trees <- case[[1]]; m <- length(trees)
    set.seed(7)
    result <- do.call(native_mean, case)
    after <- runif(1)
    set.seed(7)
    expect_identical(do.call(native_mean, case), result)
    set.seed(7)
    expect_identical(do.call(reference_bhv_mean, case), result)
    # six shuffles in the burn-in, one to start the main pass and one per
    # later cycle, each drawing m - 1 uniforms
    shuffles <- 7 + result$iterations %/% m
    set.seed(7)
    invisible(runif((m - 1) * shuffles))
    expect_identical(runif(1), after)
  }
})

test_that("equal trees converge after patience steps", {
  x <- list(membership = matrix(c(0L, 0L, 1L, 1L, 1L), 1), lengths = 2, leaf = rep(1, 5))
  trees <- list(x, x, x, x)
  cases <- list(  # maxIter, patience, iterations, converged
    c(10, 3, 3, TRUE), c(4, 3, 3, TRUE), c(3, 3, 2, FALSE), c(10, 0, 1, TRUE),
    c(1, 3, 0, FALSE), c(0, 0, 0, FALSE), c(-5, 2, 0, FALSE))
  for (case in cases) {
    result <- native_mean(trees, 5L, as.integer(case[1]), 0.5, as.integer(case[2]))
    expect_identical(result[c("iterations", "converged", "epsilon")],
                     list(iterations = as.integer(case[3]),
                          converged = as.logical(case[4]), epsilon = 0.5),
                     label = paste("maxIter", case[1], "patience", case[2]))
    expect_true(same_tree(result, x))
  }
})

test_that("two trees: the first step lands halfway", {
  set.seed(52)
  x <- random_bhv_tree(10); y <- random_bhv_tree(10)
  result <- native_mean(list(x, y), 10L, maxIter = 2L, tol = 1e-9, patience = 5L)
  expect_identical(result$iterations, 1L)
  d <- native_distance(x, y)
  expect_equal(native_distance(result, x), d / 2, tolerance = 1e-9)
  expect_equal(native_distance(result, y), d / 2, tolerance = 1e-9)
})
