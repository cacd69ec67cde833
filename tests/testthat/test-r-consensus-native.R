# The two routines behind the R functions: support counts and rerooting at
# tip 1, checked against cluster sets written from the definitions.

split_side_keys <- function(edge, nTip) {
  keys <- vapply(edge_clusters(edge, nTip), function(tips) {
    if (1L %in% tips) tips <- setdiff(seq_len(nTip), tips)
    cluster_key(tips)
  }, "")
  keys
}

test_that("cladeSupportCpp counts the trees holding each cluster or split once", {
  set.seed(41)
  for (set in 1:20) {
    nTip <- sample(3:25, 1)
    trees <- rearranged_trees(nTip, sample(1:8, 1), moves = 3)
    consensus <- trees[[sample(length(trees), 1)]]
    inner <- setdiff(unique(consensus[, 2]), seq_len(nTip))
    clusters <- lapply(inner, function(v) {
      sort(edge_clusters(consensus, nTip)[[match(v, inner)]])
    })
    held <- lapply(trees, function(e) vapply(edge_clusters(e, nTip), cluster_key, ""))
    held_splits <- lapply(trees, split_side_keys, nTip = nTip)
    expected <- vapply(clusters, function(tips) {
      sum(vapply(held, function(h) cluster_key(tips) %in% h, NA))
    }, 0)
    expected_splits <- vapply(clusters, function(tips) {
      side <- if (1L %in% tips) setdiff(seq_len(nTip), tips) else tips
      # A split with one tip on a side is in every tree.
      if (length(side) == 1L || length(side) == nTip - 1L) return(length(trees))
      sum(vapply(held_splits, function(h) cluster_key(side) %in% h, NA))
    }, 0)
    root <- nTip + 1L
    for (splits in c(FALSE, TRUE)) {
      count <- call_palvetra("cladeSupportCpp", trees, nTip, consensus, splits)
      expect_identical(count[root - nTip], length(trees))
      expect_identical(count[inner - nTip],
                       as.integer(if (splits) expected_splits else expected))
    }
  }
})

test_that("cladeSupportCpp counts a split on either side of a tree's root", {
  # ((1,2),(3,4,5)) holds the split {1,2}|{3,4,5} twice, once per root child.
  tree <- edge_from_newick("((1,2),(3,4,5))")
  consensus <- edge_from_newick("((3,4,5),1,2)")
  expect_identical(call_palvetra("cladeSupportCpp", list(tree, tree), 5L, consensus, TRUE),
                   c(2L, 2L))
  expect_identical(call_palvetra("cladeSupportCpp", list(tree), 5L,
                                 edge_from_newick("(1,(2,3,4,5))"), FALSE), c(1L, 0L))
  expect_identical(call_palvetra("cladeSupportCpp", list(tree), 5L,
                                 edge_from_newick("(1,(2,3,4,5))"), TRUE), c(1L, 1L))
})

test_that("rootAtFirstTipCpp roots every tree next to tip 1 with the same splits", {
  set.seed(43)
  for (set in 1:20) {
    nTip <- sample(3:20, 1)
    trees <- rearranged_trees(nTip, 3, moves = 2)
    out <- call_palvetra("rootAtFirstTipCpp", trees, nTip)
    for (k in seq_along(trees)) {
      e <- out[[k]]
      root <- nTip + 1L
      expect_identical(e[1, 1], root)
      expect_true(1L %in% e[e[, 1] == root, 2])
      # Preorder rows, inner nodes numbered in the order they appear.
      inner <- e[e[, 2] > nTip, 2]
      expect_identical(inner, root + seq_along(inner))
      entering <- match(e[, 1], e[, 2])
      expect_true(all(e[, 1] == root | entering < seq_len(nrow(e))))
      degree <- tabulate(e[, 1], max(e))
      expect_true(all(degree[c(root, inner)] >= 2L))
      expect_gte(degree[root], 3L)
      clusters <- vapply(edge_clusters(e, nTip), cluster_key, "")
      expected <- unique(split_side_keys(trees[[k]], nTip))
      size <- lengths(strsplit(expected, ","))
      expected <- expected[size > 1L & size < nTip - 1L]
      expect_setequal(clusters, expected)
    }
  }
})

test_that("rootAtFirstTipCpp walks a 100,000-tip caterpillar without deep recursion", {
  n <- 100000L
  e <- caterpillar(n)
  out <- call_palvetra("rootAtFirstTipCpp", list(e), n)
  # The two-child root goes: one row fewer, tip 1 first below the new root.
  expect_identical(nrow(out[[1]]), nrow(e) - 1L)
  expect_identical(out[[1]][1:3, ], rbind(c(n + 1L, 1L), c(n + 1L, 2L), c(n + 1L, n + 2L)))
  expect_error(call_palvetra("rootAtFirstTipCpp", list(e), 2L), "rootAtFirstTipCpp")
})
