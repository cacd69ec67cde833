# Behaviour the loose and majority-rule-plus consensus share.
methods <- c("looseConsensusCpp", "majorityPlusConsensusCpp")
detachedError <- "Internal error: node ID -1 out of range (depth vector size 0)"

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

test_that("checked matrices that are no proper trees give a text or an error", {
  # a childless inner node holds no cluster and changes nothing
  childless <- matrix(c(4L,6L, 4L,5L, 5L,1L, 5L,2L, 4L,3L), ncol = 2, byrow = TRUE)
  # tip 4 hangs below a cycle that the root does not reach
  detached <- matrix(c(5L,1L, 5L,2L, 5L,3L, 7L,8L, 8L,7L, 8L,4L), ncol = 2, byrow = TRUE)
  set.seed(5)
  for (method in methods) {
    expect_identical(call_palvetra(method, list(childless, childless), 3L), "((1,2),3)")
    expect_error(call_palvetra(method, list(edge_from_newick("((1,2),(3,4))"), detached), 4L),
                 detachedError, fixed = TRUE)
    expect_identical(setdiff(non_tree_error_messages(method), detachedError), character(0))
  }
})

test_that("a 100,000-tip caterpillar is merged without recursion", {
  n <- 100000L
  tree <- caterpillar(n)
  for (method in methods)
    expect_identical(call_palvetra(method, list(tree, tree), n), caterpillar_newick(n))
})
