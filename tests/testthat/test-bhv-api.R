# The R functions of tree space on ape trees: how phylo maps to BHV
# coordinates, distances of pairs and of whole sets, geodesics and means.
nw <- function(text) ape::read.tree(text = text)

# The coordinates of a phylo result against those of the definition.
same_coordinates <- function(tree, expected, labels, rooted = FALSE, tolerance = 1e-12) {
  same_tree(reference_phylo_triple(tree, labels, rooted),
            reference_phylo_triple(expected, labels, rooted), tolerance)
}

test_that("hand-checked distances of phylo trees, unrooted and rooted", {
  ab <- nw("((a:1,b:2):3,(c:4,d:5):6);")
  ac <- nw("((a:1,c:2):3,(b:4,d:5):6);")
  cases <- list(
    # unrooted: the root's two edges are one split {a,b}|{c,d} of length 9
    list(ab, ac, FALSE, sqrt(2^2 + 2^2 + 18^2)),
    # rooted: {a,b}:3 and {c,d}:6 against {a,c}:3 and {b,d}:6, all crossing
    list(ab, ac, TRUE, sqrt(2^2 + 2^2 + (2 * sqrt(45))^2)),
    # a tip at a bifurcating root takes the other root edge as pendant
    # length; a single-child node's two edges are one edge
    list(nw("(a:1,(b:1,(c:1,d:1):2):3);"), nw("((a:4,b:1):1,((c:1,d:1):0.5):0.5);"),
         FALSE, 0),
    list(nw("(a:1,(b:1,(c:1,d:1):2):3);"), nw("((b:1,a:4):0,(c:1,d:1):2);"), FALSE, 0),
    # rooted, the root edge is the root's pendant edge
    list(nw("((a:1,b:1):1,c:1):2;"), nw("((a:1,b:1):1,c:1);"), TRUE, 2),
    list(nw("((a:1,b:1):1,c:1):2;"), nw("((a:1,b:1):1,c:1);"), FALSE, 0)
  )
  for (i in seq_along(cases)) {
    case <- cases[[i]]
    expect_equal(bhv_distance(case[[1]], case[[2]], rooted = case[[3]]), case[[4]],
                 tolerance = 1e-14, label = paste("case", i))
  }
  # tips are matched by label, not by number
  expect_identical(bhv_distance(ab, nw("((d:5,c:4):6,(b:2,a:1):3);")), 0)
})

test_that("distances of random phylo trees match the brute-force geodesic", {
  set.seed(61)
  for (i in 1:40) {
    rooted <- i %% 4 == 0
    n <- if (rooted) 5L else sample(5:7, 1)
    x <- random_phylo(n, zero = 0.3)
    y <- random_phylo(n, zero = 0.3, rooted = i %% 2 == 0)
    labels <- x$tip.label
    expected <- reference_bhv_distance(reference_phylo_triple(x, labels, rooted),
                                       reference_phylo_triple(y, labels, rooted))
    got <- bhv_distance(x, y, rooted = rooted)
    expect_lte(abs(got - expected), 1e-9 * max(1, expected),
               label = paste("pair", i, "on", n, "tips, rooted", rooted))
  }
})

pairwise_distances <- function(trees, rooted = FALSE) {
  m <- length(trees)
  out <- matrix(0, m, m)
  for (j in seq_len(m - 1)) for (i in (j + 1):m) {
    out[i, j] <- bhv_distance(trees[[j]], trees[[i]], rooted = rooted)
  }
  out[lower.tri(out)]
}

mixed_trees <- function() {
  base <- ape::rtree(30)
  trees <- c(lapply(1:6, function(i) {
    tr <- ape::rtree(30, tip.label = sample(base$tip.label))
    tr
  }), lapply(1:6, function(i) {
    tr <- base
    tr$edge.length <- runif(length(tr$edge.length))
    tr$edge.length[sample(length(tr$edge.length), 3)] <- 0
    tr
  }))
  class(trees) <- "multiPhylo"
  names(trees) <- paste0("tree", seq_along(trees))
  trees
}

test_that("all pairs are the pairwise distances, exactly, in any thread count", {
  set.seed(62)
  trees <- mixed_trees()
  for (rooted in c(FALSE, TRUE)) {
    expected <- pairwise_distances(trees, rooted)
    for (threads in c(1L, 2L, 4L)) {
      d <- bhv_distance(trees, threads = threads, rooted = rooted)
      expect_s3_class(d, "dist")
      expect_identical(attr(d, "Labels"), names(trees))
      expect_identical(as.vector(d), expected, label = paste(threads, "threads"))
    }
  }
  # a list of phylo works as a multiPhylo; one tree has no pairs
  expected <- pairwise_distances(trees)
  expect_identical(as.vector(bhv_distance(unclass(trees)[1:3])), expected[c(1, 2, 12)])
  expect_identical(length(bhv_distance(trees[1])), 0L)
  # the first trees against the others, as the blocks of a cluster run
  tr <- lapply(trees, function(t) reference_phylo_triple(t, trees[[1]]$tip.label))
  cross <- call_palvetra("cpp_bhv_distances", lapply(tr, `[[`, "membership"),
                         lapply(tr, `[[`, "lengths"), lapply(tr, `[[`, "leaf"), 5L, 3L, NULL)
  expect_identical(dim(cross), c(5L, 7L))
  expect_identical(cross[2, 3], native_distance(tr[[2]], tr[[8]]))
})

test_that("a two-worker future plan gives the same dist", {
  skip_if_not_installed("future.apply")
  set.seed(63)
  trees <- mixed_trees()
  old <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old), add = TRUE)
  without_call <- function(d) `attr<-`(d, "call", NULL)
  expect_identical(without_call(bhv_distance(trees, parallel = "future")),
                   without_call(bhv_distance(trees)))
  expect_identical(as.vector(bhv_distance(trees[1:5], parallel = "future", rooted = TRUE)),
                   as.vector(bhv_distance(trees[1:5], threads = 2L, rooted = TRUE)))
})

test_that("trees without usable lengths or labels are rejected, naming the tree", {
  x <- nw("((a:1,b:1):1,(c:1,d:1):1);")
  no_len <- nw("((a,b),(c,d));")
  nan_len <- x; nan_len$edge.length[3] <- NaN
  neg_len <- x; neg_len$edge.length[2] <- -1
  short <- x; short$edge.length <- 1:3
  other <- nw("((a:1,b:1):1,(c:1,e:1):1);")
  dup <- nw("((a:1,b:1):1,(c:1,c:1):1);")
  cases <- list(
    list(no_len, "tree 2 has no edge lengths"),
    list(nan_len, "tree 2: edge length 3 is NaN; lengths must be finite and 0 or more"),
    list(neg_len, "tree 2: edge length 2 is -1"),
    list(short, "tree 2 has 3 edge length(s) for 6 edges"),
    list(other, "tree 2 lacks the tip label \"d\" of tree 1"),
    list(dup, "tree 2 has the tip label \"c\" more than once")
  )
  for (case in cases) {
    expect_error(bhv_distance(x, case[[1]]), paste("bhv_distance:", case[[2]]), fixed = TRUE)
    expect_error(bhv_distance(c(x, x, case[[1]])),
                 paste("bhv_distance:", sub("tree 2", "tree 3", case[[2]])), fixed = TRUE)
    expect_error(bhv_geodesic(x, case[[1]]), paste("bhv_geodesic:", case[[2]]), fixed = TRUE)
    expect_error(bhv_mean(c(x, case[[1]])), paste("bhv_mean:", case[[2]]), fixed = TRUE)
  }
  expect_error(bhv_distance(x), "bhv_distance: give y, or a multiPhylo", fixed = TRUE)
  expect_error(bhv_distance(c(x, x), x), "bhv_distance: give two phylo objects", fixed = TRUE)
  expect_error(bhv_distance(c(x, x), threads = -1), "bhv_distance: threads must be", fixed = TRUE)
  expect_error(bhv_distance(c(x, x), threads = NA), "bhv_distance: threads must be", fixed = TRUE)
  expect_error(bhv_distance(x, x, rooted = NA), "bhv_distance: rooted must be TRUE or FALSE",
               fixed = TRUE)
  for (t in list(NaN, Inf, -0.1, 1.5, numeric(0), "a"))
    expect_error(bhv_geodesic(x, x, t), "bhv_geodesic: t must be fractions", fixed = TRUE)
  for (args in list(list(tol = NaN), list(tol = -1), list(tol = Inf),
                    list(max_iter = NA), list(max_iter = 0), list(max_iter = 2.5),
                    list(patience = NA), list(patience = 0))) {
    expect_error(do.call(bhv_mean, c(list(c(x, x)), args)),
                 paste0("bhv_mean: ", names(args), " must be"), fixed = TRUE)
  }
})

test_that("the geodesic runs from x to y at constant speed, through trees", {
  set.seed(64)
  for (i in 1:12) {
    rooted <- i %% 3 == 0
    n <- sample(6:40, 1)
    x <- random_phylo(n); y <- random_phylo(n)
    labels <- x$tip.label
    ends <- bhv_geodesic(x, y, c(0, 1), rooted = rooted)
    expect_s3_class(ends, "multiPhylo")
    expect_true(same_coordinates(ends[[1]], x, labels, rooted), label = paste("x", i))
    expect_true(same_coordinates(ends[[2]], y, labels, rooted), label = paste("y", i))
    d <- bhv_distance(x, y, rooted = rooted)
    for (t in c(0.3, 0.71)) {
      mid <- bhv_geodesic(x, y, t, rooted = rooted)
      expect_s3_class(mid, "phylo")
      expect_identical(sort(mid$tip.label), sort(labels))
      expect_true(all(mid$edge.length >= 0))
      expect_equal(bhv_distance(x, mid, rooted = rooted), t * d, tolerance = 1e-9)
      expect_equal(bhv_distance(mid, y, rooted = rooted), (1 - t) * d, tolerance = 1e-9)
    }
  }
})

test_that("the mean of one tree is that tree; of several, a tree that follows the seed", {
  set.seed(65)
  x <- random_phylo(12)
  for (rooted in c(FALSE, TRUE)) {
    m <- bhv_mean(c(x), rooted = rooted)
    expect_true(same_coordinates(m, x, x$tip.label, rooted))
    expect_identical(attributes(m)[c("iterations", "converged", "epsilon")],
                     list(iterations = 0L, converged = TRUE, epsilon = NA_real_))
  }
  trees <- c(list(x), lapply(1:4, function(i) random_phylo(12)))
  class(trees) <- "multiPhylo"
  # 200 steps end the walk before it settles, which the function says
  set.seed(1); a <- suppressWarnings(bhv_mean(trees, max_iter = 200L, patience = 5L))
  set.seed(1); b <- suppressWarnings(bhv_mean(trees, max_iter = 200L, patience = 5L))
  expect_identical(a, b)
  expect_s3_class(a, "phylo")
  expect_true(attr(a, "iterations") >= 1L && attr(a, "iterations") <= 199L)
  expect_type(attr(a, "converged"), "logical")
  expect_gt(attr(a, "epsilon"), 0)
  # trees of one topology: after whole cycles the mean's lengths are the
  # trees' mean lengths (each cycle visits every tree once)
  same <- lapply(1:3, function(i) { tr <- x; tr$edge.length <- runif(length(tr$edge.length)); tr })
  class(same) <- "multiPhylo"
  set.seed(2)
  expect_warning(m <- bhv_mean(same, max_iter = 3L, tol = 0, patience = 10L),
                 "bhv_mean: the walk stopped at max_iter = 3 steps", fixed = TRUE)
  expect_identical(attr(m, "iterations"), 2L)
  avg <- x; avg$edge.length <- rowMeans(sapply(same, `[[`, "edge.length"))
  expect_true(same_coordinates(m, avg, x$tip.label, tolerance = 1e-9))
})
