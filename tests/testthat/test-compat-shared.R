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

test_that("a 100,000-tip caterpillar is merged without recursion", {
  n <- 100000L
  tree <- caterpillar(n)
  for (method in methods)
    expect_identical(call_palvetra(method, list(tree, tree), n), caterpillar_newick(n))
})
