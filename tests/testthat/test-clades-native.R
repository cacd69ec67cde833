# The clade routines called directly, on hand-checked trees.

e <- function(...) matrix(as.integer(c(...)), ncol = 2, byrow = TRUE)
as_tree <- function(edge, lengths = NULL) {
  tree <- list(edge = edge, tip.label = c("a", "b", "c", "d"),
               Nnode = max(edge) - 4L)
  if (!is.null(lengths)) tree$edge.length <- as.double(lengths)
  structure(tree, class = "phylo")
}
t12 <- as_tree(e(5,6, 6,1, 6,2, 5,7, 7,3, 7,4))   # ((a,b),(c,d))
t13 <- as_tree(e(5,6, 6,1, 6,3, 5,7, 7,2, 7,4))   # ((a,c),(b,d))
call_clades <- function(name, ...) .Call(paste0("_Palvetra_", name), ..., PACKAGE = "Palvetra")

test_that("clusters and splits are counted per run, most frequent first", {
  rooted <- call_clades("cladeCountsPhyloCpp", list(t12, t12, t13), c(1L, 1L, 2L), TRUE, "f")
  expect_identical(rooted$pattern, c("**..", "..**", "*.*.", ".*.*"))
  expect_identical(rooted$count, matrix(c(2L, 2L, 0L, 0L, 0L, 0L, 1L, 1L), 4))
  expect_identical(rooted$trees, c(2L, 1L))
  expect_true(rooted$rooted)
  # as splits, {a,b} and {c,d} are one, written away from tip a
  unrooted <- call_clades("cladeCountsPhyloCpp", list(t12, t12, t13), c(1L, 1L, 2L), FALSE, "f")
  expect_identical(unrooted$pattern, c("..**", ".*.*"))
  expect_identical(unrooted$count, matrix(c(2L, 0L, 0L, 1L), 2))
  expect_false(unrooted$rooted)
  # NA: two children at every root, so clusters
  expect_true(call_clades("cladeCountsPhyloCpp", list(t12, t13), c(1L, 1L), NA, "f")$rooted)
  star3 <- as_tree(e(5,1, 5,2, 5,6, 6,3, 6,4))      # (a,b,(c,d)): three at the root
  expect_false(call_clades("cladeCountsPhyloCpp", list(t12, star3), c(1L, 1L), NA, "f")$rooted)
})

test_that("a collapsed chain and a bifurcating root add their lengths", {
  chain <- as_tree(e(5,8, 8,6, 6,1, 6,2, 5,7, 7,3, 7,4), 1:7)  # node 8 has one child
  a <- call_clades("annotatePhyloCpp", t12, list(chain), 1L, TRUE, "f", 1L)
  expect_equal(a$length_mean, c(3, 4, 6, 7, NaN, 3, 5))
  expect_equal(a$height_mean, c(6, 5, 1, 0, 12, 9, 7))
  expect_true(a$lengths)
  expect_null(a$tree)
  # unrooted, the root's two edges (lengths 1 and 4) are the split {c,d}
  s <- call_clades("annotatePhyloCpp", as_tree(e(5,1, 5,2, 5,6, 6,3, 6,4)),
                   list(as_tree(t12$edge, 1:6)), 1L, FALSE, "f", 1L)
  expect_equal(s$length_mean, c(2, 3, 5, 6, NaN, 5))
  expect_identical(s$count[, 1], rep(1L, 6))
  expect_null(s$height_mean)
  # a target with a single-child node is annotated collapsed, as ape numbers it
  c <- call_clades("annotatePhyloCpp", chain, list(t12), 1L, TRUE, "f", 1L)
  expect_identical(c$tree$edge, t12$edge)
  expect_false(c$lengths)
})

test_that("the majority tree comes as ape numbers it", {
  m <- call_clades("majorityPhyloCpp", list(t12, t12, t13), 0.5, TRUE, "none", "f")
  expect_identical(m$edge, e(5,6, 6,1, 6,2, 5,7, 7,3, 7,4))
  expect_equal(m$node.label, c(3, 2, 2) / 3)
  strict <- call_clades("majorityPhyloCpp", list(t12, t12, t13), 1, TRUE, "none", "f")
  expect_identical(strict$edge, e(5,1, 5,2, 5,3, 5,4))
  expect_null(strict$edge.length)
  long <- list(as_tree(t12$edge, 1:6), as_tree(t12$edge, 2:7), as_tree(t13$edge, 1:6))
  mean <- call_clades("majorityPhyloCpp", long, 0.5, TRUE, "mean", "f")
  expect_equal(mean$edge.length, c(1.5, 7 / 3, 4, 4.5, 14 / 3, 19 / 3))
})

test_that("the MCC routine picks the first of the best trees", {
  best <- call_clades("mccPhyloCpp", list(t13, t12, t12), c(1L, 1L, 1L), "keep", "f", 1L)
  expect_identical(best$sample_tree, 2L)
  expect_identical(best$tree$edge, t12$edge)
  expect_equal(best$log_credibility, 2 * log(2 / 3))
  expect_equal(best$annotations$count[, 1], c(3L, 3L, 3L, 3L, 3L, 2L, 2L))
})

test_that("bad input ends with the caller's error", {
  expect_error(call_clades("cladeCountsPhyloCpp", list(t12), c(1L, 2L), TRUE, "f"),
               "^f: 2 run number\\(s\\) for 1 tree\\(s\\)")
  expect_error(call_clades("cladeCountsPhyloCpp", list(t12, t12), c(2L, 2L), TRUE, "f"),
               "^f: run 1 has no trees")
  expect_error(call_clades("cladeCountsPhyloCpp", list(t12), NA_integer_, TRUE, "f"),
               "^f: tree 1: run number")
  two <- structure(list(edge = e(3,1, 3,2), tip.label = c("a", "b"), Nnode = 1L),
                   class = "phylo")
  expect_error(call_clades("cladeCountsPhyloCpp", list(two), 1L, FALSE, "f"),
               "^f: splits need at least three tips")
  expect_error(call_clades("majorityPhyloCpp", list(t12), 0.3, TRUE, "none", "f"),
               "^f: p must be a number between 0.5 and 1")
  expect_error(call_clades("annotatePhyloCpp", as_tree(e(5,6, 6,1)), list(t12), 1L, TRUE,
                           "f", 1L), "^f: tree: ")
  # annotations are placed by node number: a gap in the numbers is refused
  gapped <- t12
  gapped$edge[gapped$edge == max(gapped$edge)] <- max(gapped$edge) + 1L
  expect_error(call_clades("annotatePhyloCpp", gapped, list(t12), 1L, TRUE, "f", 1L),
               "^f: tree must number its [0-9]+ inner nodes [0-9]+ to [0-9]+ and give Nnode")
  relabelled <- t12
  relabelled$tip.label[4] <- "z"
  expect_error(call_clades("annotatePhyloCpp", relabelled, list(t12), 1L, TRUE, "f", 1L),
               "^f: tree must carry the tip labels of the sample trees, each once")
  expect_error(call_clades("annotatePhyloCpp", t12, list(as_tree(t12$edge, 1:2)), 1L, TRUE,
                           "f", 1L), "^f: tree 1 has 2 edge length\\(s\\) for 6 edges")
  expect_error(call_clades("mccPhyloCpp", list(t12, as_tree(e(5,6, 6,1))), c(1L, 1L), "keep",
                           "f", 1L), "^f: tree 2")
  expect_error(call_clades("mccPhyloCpp", list(t12), 1L, "ca", "f", 1L),
               "^f: heights = \"ca\" needs edge lengths on every tree")
  expect_error(call_clades("mccPhyloCpp", list(t12), 1L, "keep", "f", -1L),
               "^f: the thread count must be 0")
})

test_that("a table built tree by tree in stretches and merged is the table of all", {
  set.seed(3)
  trees <- clade_ref_sample(30, 7)
  for (cut in c(1L, 12L, 30L)) {
    t <- call_clades("cladeTableStretchesCpp", trees, cut)
    expect_identical(t$merged[c("size", "count", "witness")],
                     t$whole[c("size", "count", "witness")], label = cut)
    expect_equal(t$merged[c("length", "height")], t$whole[c("length", "height")],
                 tolerance = 1e-12, label = cut)
  }
  expect_gt(length(t$whole$size), 7 + 1)
})

test_that("the routines refuse a sample that is empty or not a list, reading no tree", {
  message <- "f: give at least one tree as a multiPhylo or a list of phylo objects"
  for (trees in list(list(), 5, "t12")) {
    runs <- rep(1L, length(trees))
    expect_error(call_clades("cladeCountsPhyloCpp", trees, runs, TRUE, "f"), message,
                 fixed = TRUE)
    expect_error(call_clades("majorityPhyloCpp", trees, 0.5, TRUE, "mean", "f"), message,
                 fixed = TRUE)
    expect_error(call_clades("mccPhyloCpp", trees, runs, "ca", "f", 1L), message, fixed = TRUE)
  }
})
