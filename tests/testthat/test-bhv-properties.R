# The geodesic on random trees: metric properties, the points along it, and
# the length from the geodesic's characterisation on small trees.
rel_equal <- function(x, y, tol = 1e-9) abs(x - y) <= tol * max(1, abs(x), abs(y))

# Pairs and triples on 5 to 80 tips, independent or rearranged copies.
random_trio <- function(nTip) {
  if (runif(1) < 0.5) return(replicate(3, random_bhv_tree(nTip), simplify = FALSE))
  rearranged_bhv_trees(nTip, 3, moves = sample(1:4, 1))
}

test_that("the distance is a metric on random trees", {
  set.seed(41)
  for (i in 1:40) {
    nTip <- sample(5:80, 1)
    tr <- random_trio(nTip)
    label <- paste("trio", i, "on", nTip, "tips")
    d12 <- native_distance(tr[[1]], tr[[2]])
    expect_identical(native_distance(tr[[1]], tr[[1]]), 0, label = label)
    expect_true(rel_equal(native_distance(tr[[2]], tr[[1]]), d12), label = label)
    d13 <- native_distance(tr[[1]], tr[[3]]); d23 <- native_distance(tr[[2]], tr[[3]])
    expect_lte(d13, (d12 + d23) * (1 + 1e-12), label = label)
  }
})

test_that("the geodesic runs from one tree to the other at constant speed", {
  set.seed(42)
  for (i in 1:40) {
    nTip <- sample(5:80, 1)
    tr <- random_trio(nTip)
    x <- tr[[1]]; y <- tr[[2]]
    label <- paste("pair", i, "on", nTip, "tips")
    expect_true(same_tree(native_tree_at(x, y, 0), x), label = label)
    expect_true(same_tree(native_tree_at(x, y, 1), y), label = label)
    d <- native_distance(x, y)
    for (t in runif(2)) {
      mid <- native_tree_at(x, y, t)
      expect_true(rel_equal(native_distance(x, mid), t * d), label = paste(label, "t", t))
      expect_true(rel_equal(native_distance(mid, y), (1 - t) * d), label = paste(label, "t", t))
    }
  }
})

test_that("trees with the same splits are the Euclidean distance of their lengths apart", {
  set.seed(43)
  for (nTip in c(5, 17, 64, 65, 80)) {
    x <- random_bhv_tree(nTip)
    y <- x
    y$lengths <- runif(length(x$lengths), 0.01, 2)
    y$leaf <- runif(nTip)
    y$membership <- 1L - y$membership  # the other side of every split
    expected <- sqrt(sum((x$lengths - y$lengths)^2) + sum((x$leaf - y$leaf)^2))
    expect_equal(native_distance(x, y), expected, tolerance = 1e-12)
  }
})

test_that("the distance matches the geodesic's characterisation on small trees", {
  set.seed(44)
  for (i in 1:30) {
    nTip <- sample(5:6, 1)
    x <- random_bhv_tree(nTip, drop = 0.1); y <- random_bhv_tree(nTip, drop = 0.1)
    if (i %% 3 == 0) y$lengths <- rep(1, length(y$lengths))  # ties between ratios
    expect_true(rel_equal(native_distance(x, y), reference_bhv_distance(x, y)),
                label = paste("pair", i, "on", nTip, "tips"))
  }
})

test_that("trees sharing splits are as far apart as the characterisation says", {
  # the shared splits cut the trees into parts whose ratio sequences the
  # geodesic runs side by side
  set.seed(45)
  for (i in 1:30) {
    nTip <- sample(6:8, 1)
    tr <- rearranged_bhv_trees(nTip, 2, moves = 1)
    x <- tr[[1]]; y <- tr[[2]]
    if (i %% 3 == 0) y$lengths <- rep(1, length(y$lengths))
    expect_true(rel_equal(native_distance(x, y), reference_bhv_distance(x, y)),
                label = paste("pair", i, "on", nTip, "tips"))
    for (t in runif(3)) expect_true(bhv_is_tree(native_tree_at(x, y, t)))
  }
})
