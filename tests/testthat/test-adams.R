test_that("the Adams consensus gives the hand-checked texts", {
  cases <- list(
    list(list(matrix(c(2L, 1L), 1)), 1L, "1"),
    list(list(matrix(c(2L, 1L), 1), matrix(c(2L, 1L), 1)), 1L, "1"),
    # a cherry comes in the first tree's tip order
    list(nw("(2,1)"), 2L, "(2,1)"),
    list(nw("(1,2)", "(2,1)"), 2L, "(1,2)"),
    # each tree splits the tips into two pairs; the product is four tips
    list(nw("((1,2),(3,4))", "((1,3),(2,4))"), 4L, "(4,3,2,1)"),
    # light blocks first, the heavy remainder last
    list(nw("((1,2),3,4)"), 4L, "(4,3,(2,1))"),
    list(nw("((1,2),(3,4))", "((1,2),3,4)"), 4L, "(4,3,(2,1))"),
    # the first layer leaves {1,2,3}, which the first tree keeps in one
    # unresolved side subtree of its second path node: it is resolved with
    # both trees restricted to it, so {1,2} (not nested in {1,2,3} in the
    # first tree) is no cluster
    list(nw("(((4,5,6),(1,2,3)),7)", "(((1,2),3,7),(4,5,6))"), 7L,
         "(7,(6,5,4),(3,2,1))"),
    list(list(), 4L, "(1,2,3,4)"),
    list(list(), 1L, "(1)")
  )
  for (case in cases) expect_identical(adams(case[[1]], case[[2]]), case[[3]])
})

test_that("copies of one tree give back its clusters", {
  set.seed(41)
  for (nTip in c(3, 9, 30, 64)) {
    resolved <- random_tree(nTip)
    expect_identical(newick_clusters(adams(list(resolved, resolved, resolved), nTip)),
                     newick_clusters(newick_in_row_order(resolved)))
    partial <- rearranged_trees(nTip, 1, collapse = 0.4)[[1]]
    copies <- lapply(1:4, function(i) shuffle_children(partial, nTip))
    expect_identical(newick_clusters(adams(copies, nTip)),
                     newick_clusters(newick_in_row_order(partial)))
  }
})

test_that("the Adams consensus matches Adams' definition on random tree sets", {
  set.seed(20270109)
  for (i in 1:60) {
    nTip <- sample(4:70, 1)
    trees <- adams_tree_set(nTip, sample(2:20, 1))
    result <- adams(trees, nTip)
    label <- paste("random set", i, "on", nTip, "tips")
    expect_identical(newick_clusters(result), reference_adams(trees, nTip), label = label)
    expect_identical(sort(newick_tip_order(result)), seq_len(nTip), label = label)
    expect_false(anyDuplicated(newick_inner_clusters(result)) > 0, label = label)
  }
})

test_that("the consensus does not depend on the trees' order or the children's order", {
  set.seed(43)
  for (i in 1:10) {
    nTip <- sample(8:40, 1)
    trees <- adams_tree_set(nTip, sample(3:8, 1))
    again <- lapply(rev(trees), shuffle_children, nTip = nTip)
    expect_identical(newick_clusters(adams(again, nTip)),
                     newick_clusters(adams(trees, nTip)))
  }
})

test_that("double matrices and matrices without rows read as the other consensus methods read them", {
  set.seed(47)
  trees <- adams_tree_set(25, 6)
  expect_identical(adams(lapply(trees, function(e) e + 0), 25), adams(trees, 25L))
  empty <- matrix(integer(0), 0, 2)
  expect_identical(adams(list(empty), 3L), "(3,2,1)")
  expect_identical(adams(list(empty, edge_from_newick("((1,2),3)")), 3L), "(3,2,1)")
})

test_that("malformed input is stopped by the shared check", {
  good <- edge_from_newick("((1,2),(3,4))")
  cases <- list(
    list(list(good, matrix(5:8, ncol = 1)), 4L, "adamsConsensusCpp: tree 2: the edge matrix has 1 column"),
    list(list(good, good), 8L, "adamsConsensusCpp: tree 1: nTip is 8 but the largest node number is 7"),
    list(list(good, replace(good, 2, 0L)), 4L, "adamsConsensusCpp: tree 2: node number 0 in row 2 is not positive"),
    list(list(good, edge_from_newick("((1,2),3)", 4L)), 4L, "adamsConsensusCpp: tree 2: tip 4 is not the child of any row"),
    list(list(good), 0L, "adamsConsensusCpp: nTip must be at least 1, not 0"),
    list(list(good, 1:4), 4L, "Not a matrix.")
  )
  for (case in cases)
    expect_error(adams(case[[1]], case[[2]]), case[[3]], fixed = TRUE)
  set.seed(5)
  messages <- non_tree_error_messages("adamsConsensusCpp")
  expect_gt(length(messages), 0)
  expect_true(all(startsWith(messages, "adamsConsensusCpp: tree ")))
})

test_that("100,000-tip caterpillars are walked without recursion", {
  n <- 100000L
  spine <- caterpillar(n)
  # the heavy path ends in tip n - 1, so the last cherry is written (n,n-1)
  expected <- paste0(paste0("(", seq_len(n - 2), ",", collapse = ""),
                     "(", n, ",", n - 1, ")", strrep(")", n - 2))
  expect_identical(adams(list(spine), n), expected)
  # against the mirrored caterpillar, each layer takes one tip from either end
  mirrored <- spine
  mirrored[mirrored <= n] <- n + 1L - mirrored[mirrored <= n]
  result <- adams(list(spine, mirrored), n)
  half <- seq_len(n / 2 - 1)
  expect_identical(result, paste0(paste0("(", half, ",", n + 1L - half, ",", collapse = ""),
                                  "(", n / 2, ",", n / 2 + 1, ")", strrep(")", n / 2 - 1)))
})
