# Geodesics on trees of hundreds of tips (split hierarchies, parts, bit rows
# of several words, workspaces reused across pairs), and lengths far from 1.
near <- function(x, y, tol = 1e-12) abs(x - y) <= tol * max(1, abs(x), abs(y))

test_that("trees differing inside many small clades are as far apart as the characterisation says", {
  set.seed(81)
  for (i in 1:4) {
    pair <- grouped_bhv_pair(c(12, 25, 40, 60)[i])
    x <- pair[[1]]; y <- pair[[2]]
    label <- paste("pair", i, "on", length(x$leaf), "tips")
    d <- native_distance(x, y)
    expect_true(near(d, reference_parts_distance(x, y)), label = label)
    expect_true(near(native_distance(y, x), d), label = label)
    t <- runif(1)
    mid <- native_tree_at(x, y, t)
    if (length(x$leaf) < 120) expect_true(bhv_is_tree(mid), label = label)
    expect_true(near(native_distance(x, mid), t * d, 1e-9), label = label)
    expect_true(near(native_distance(mid, y), (1 - t) * d, 1e-9), label = label)
  }
})

test_that("all pairs of large trees are each pair's own distance, on any number of threads", {
  # neighbours in the set alternate between trees alike and unlike, so a
  # thread's buffers grow and shrink from pair to pair
  set.seed(82)
  n <- 150
  near1 <- rearranged_bhv_trees(n, 4, moves = 3)
  far <- replicate(3, random_bhv_tree(n, drop = 0.3), simplify = FALSE)
  star <- list(membership = matrix(0L, 0, n), lengths = numeric(0), leaf = runif(n))
  trees <- list(near1[[1]], far[[1]], near1[[2]], near1[[2]], star, far[[2]], near1[[3]],
                far[[3]], near1[[4]])
  pairs <- function(nThreads) {
    call_palvetra("cpp_bhv_distances", lapply(trees, `[[`, "membership"),
                  lapply(trees, `[[`, "lengths"), lapply(trees, `[[`, "leaf"), 0L,
                  nThreads, NULL)
  }
  one <- pairs(1L)
  expect_identical(pairs(3L), one)
  m <- length(trees)
  single <- unlist(lapply(seq_len(m - 1), function(i) {
    vapply((i + 1):m, function(j) native_distance(trees[[i]], trees[[j]]), 0)
  }))
  expect_identical(one, single)
  expect_identical(one[which(combn(m, 2)[1, ] == 3 & combn(m, 2)[2, ] == 4)], 0)
})

test_that("lengths scaled by a power of two scale the distance and the geodesic exactly", {
  # squares are summed scaled, so lengths near 1e300 do not overflow and
  # leaf lengths near 1e-300 do not underflow
  set.seed(83)
  for (i in 1:12) {
    n <- sample(c(6, 40, 90), 1)
    tr <- if (i %% 2) replicate(2, random_bhv_tree(n), simplify = FALSE) else rearranged_bhv_trees(n, 2)
    x <- tr[[1]]; y <- tr[[2]]
    d <- native_distance(x, y)
    label <- paste("pair", i, "on", n, "tips")
    for (k in c(1000, 400, -20)) {
      expect_identical(native_distance(scaled_triple(x, k), scaled_triple(y, k)), d * 2^k,
                       label = paste(label, "k", k))
    }
    t <- runif(1)
    at <- native_tree_at(x, y, t)
    big <- native_tree_at(scaled_triple(x, 1000), scaled_triple(y, 1000), t)
    expect_identical(big$membership, at$membership, label = label)
    expect_identical(big$lengths, at$lengths * 2^1000, label = label)
    expect_identical(big$leaf, at$leaf * 2^1000, label = label)
    # leaf lengths alone, far below 1e-150, where their squares underflow
    leafOnly <- function(z) scaled_triple(z, -1000, splits = FALSE)
    same <- y
    same$lengths <- x$lengths
    same$membership <- x$membership
    expect_identical(native_distance(leafOnly(x), leafOnly(same)),
                     native_distance(x, same) * 2^-1000, label = label)
  }
})

test_that("hand-checked distances with lengths near 1e300 and 1e-300", {
  row <- function(tips, n) matrix(as.integer(seq_len(n) %in% tips), 1)
  one <- function(tips, n, length, leaf = rep(1, n)) {
    list(membership = row(tips, n), lengths = length, leaf = leaf)
  }
  cases <- list(
    list(one(3:4, 4, 1e300), one(c(2, 4), 4, 1e300), 2e300),
    list(one(3:4, 5, 3e300), one(4:5, 5, 4e300), 7e300),
    list(one(3:4, 5, 3e300), one(3:5, 5, 4e300), 5e300),
    list(one(3:4, 4, 1e300), one(3:4, 4, 3e300), 2e300),
    list(one(3:4, 4, 1, c(3e-300, 0, 0, 0)), one(3:4, 4, 1, c(0, 4e-300, 0, 0)), 5e-300)
  )
  for (case in cases) {
    expect_equal(native_distance(case[[1]], case[[2]]), case[[3]], tolerance = 1e-14)
    expect_equal(native_distance(case[[2]], case[[1]]), case[[3]], tolerance = 1e-14)
  }
  at <- native_tree_at(cases[[1]][[1]], cases[[1]][[2]], 0.25)
  expect_equal(at$lengths, 5e299, tolerance = 1e-14)
  set.seed(84)
  m <- native_mean(list(cases[[2]][[1]], cases[[2]][[2]]), 5L, maxIter = 20L)
  expect_true(all(is.finite(m$lengths)) && is.finite(m$epsilon) && m$epsilon > 0)
  # through the R function, on phylo trees
  x <- ape::read.tree(text = "((a:1,b:1):1,(c:1,d:1):1);")
  y <- ape::read.tree(text = "((a:1,c:1):1,(b:1,d:1):1);")
  x$edge.length <- x$edge.length * 1e300
  y$edge.length <- y$edge.length * 1e300
  expect_equal(bhv_distance(x, y), 4e300, tolerance = 1e-14)
})

test_that("the mean of large trees follows the walk step by step", {
  set.seed(85)
  trees <- rearranged_bhv_trees(120, 4, moves = 3)
  set.seed(9)
  result <- native_mean(trees, 120L, maxIter = 25L, tol = 1e-6, patience = 5L)
  set.seed(9)
  reference <- reference_bhv_mean(trees, 120L, 25L, 1e-6, 5L)
  # R sums the squared distances for epsilon in long double
  expect_true(near(reference$epsilon, result$epsilon, 1e-14))
  reference$epsilon <- result$epsilon
  expect_identical(reference, result)
})
