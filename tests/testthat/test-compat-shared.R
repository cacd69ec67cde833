# Behaviour the loose and majority-rule-plus consensus share.
methods <- c("looseConsensusCpp", "majorityPlusConsensusCpp")

test_that("a single tree comes back unchanged, children in input order", {
  set.seed(7)
  for (nTip in c(2, 5, 17, 40)) {
    tree <- rearranged_trees(nTip, 1, collapse = 0.3)[[1]]
    for (method in methods)
      expect_identical(call_palvetra(method, list(tree), nTip), newick_in_row_order(tree))
  }
})

test_that("double matrices give the same consensus as integer ones", {
  set.seed(11)
  trees <- rearranged_trees(25, 8, moves = 3)
  for (method in methods)
    expect_identical(call_palvetra(method, lapply(trees, function(e) e + 0), 25),
                     call_palvetra(method, trees, 25L))
})

test_that("matrices that are no trees are refused by the input check", {
  set.seed(5)
  for (method in methods) {
    messages <- non_tree_error_messages(method)
    expect_gt(length(messages), 0)
    expect_true(all(startsWith(messages, paste0(method, ": tree "))), label = method)
  }
})

test_that("malformed input is stopped by the shared check", {
  good <- edge_from_newick("((1,2),(3,4))")
  cases <- list(
    list(list(good, matrix(5:8, ncol = 1)), 4L, ": tree 2: the edge matrix has 1 column"),
    list(list(good, good), 8L, ": tree 1: nTip is 8 but the largest node number is 7"),
    list(list(good, replace(good, 2, 0L)), 4L, ": tree 2: node number 0 in row 2 is not positive"),
    list(list(good), 0L, ": nTip must be at least 1, not 0")
  )
  for (method in methods) {
    for (case in cases)
      expect_error(call_palvetra(method, case[[1]], case[[2]]), paste0(method, case[[3]]),
                   fixed = TRUE)
    expect_error(call_palvetra(method, list(good, 1:4), 4L), "Not a matrix.", fixed = TRUE)
  }
})

test_that("a matrix without rows stands for the star tree", {
  empty <- matrix(integer(0), 0, 2)
  cases <- list(
    list(list(empty), "(1,2,3)", "(1,2,3)"),
    list(list(empty, edge_from_newick("((1,2),3)")), "((1,2),3)", "((1,2),3)"),
    # majority-rule-plus aligns the first tree to the star's tip order when
    # it merges the star in
    list(list(edge_from_newick("((2,3),1)"), empty), "((2,3),1)", "(1,(2,3))")
  )
  for (case in cases) {
    expect_identical(loose(case[[1]], 3L), case[[2]])
    expect_identical(majority_plus(case[[1]], 3L), case[[3]])
  }
})

test_that("a 100,000-tip caterpillar is merged without recursion", {
  n <- 100000L
  tree <- caterpillar(n)
  for (method in methods)
    expect_identical(call_palvetra(method, list(tree, tree), n), caterpillar_newick(n))
})
