# The exported quartet and transfer consensus functions, on labelled trees.

split_methods <- list(
  transfer = list(
    routine = "_Palvetra_cpp_transfer_consensus",
    cases = list(
      list(args = list(), flags = list(TRUE, FALSE, FALSE, 1L)),
      list(args = list(normalize = FALSE, best_improvement = TRUE),
           flags = list(FALSE, TRUE, FALSE, 1L)),
      list(args = list(start = "majority", threads = 2L),
           flags = list(TRUE, FALSE, TRUE, 2L))),
    fun = transfer_consensus),
  quartet = list(
    routine = "_Palvetra_cpp_quartet_consensus",
    cases = list(
      list(args = list(), flags = list(FALSE, FALSE, FALSE)),
      list(args = list(start = "majority"), flags = list(TRUE, FALSE, FALSE)),
      list(args = list(start = "greedy", best_improvement = TRUE),
           flags = list(FALSE, TRUE, TRUE))),
    fun = quartet_consensus))

for (name in names(split_methods)) {
  m <- split_methods[[name]]

  test_that(paste(name, "returns the routine's chosen splits under the input's labels, with their support"), {
    set.seed(202)
    for (set in 1:9) {
      n <- sample(5:14, 1)
      trees <- labelled_tree_set(sample(2:9, 1), n, swaps = sample(0:3, 1))
      labels <- trees[[1]]$tip.label
      case <- m$cases[[(set - 1) %% length(m$cases) + 1]]
      res <- do.call(m$fun, c(list(trees), case$args))
      expect_valid_phylo(res)
      expect_identical(res$tip.label, labels)
      selection <- do.call(.Call, c(list(m$routine, labelled_split_lists(trees, labels), n),
                                    case$flags, PACKAGE = "Palvetra"))
      expect_identical(tree_split_keys(res, labels[1]),
                       selection_label_keys(selection, labels))
      support <- result_support(res, splits = TRUE, away = labels[1])
      expect_equal(unname(support),
                   unname(cluster_share(names(support), trees, TRUE, labels[1])))
    }
  })
}

test_that("the transfer consensus of identical trees is that tree, whatever its root", {
  tree <- ape::read.tree(text = "((a,b),((c,d),(e,f)));")
  other <- ape::root(tree, "e", resolve.root = TRUE)
  res <- transfer_consensus(list(tree, other, shuffle_tip_numbers(tree)))
  expect_identical(tree_split_keys(res, "a"), tree_split_keys(tree, "a"))
  expect_equal(res$node.label[-1], rep(1, res$Nnode - 1))
})

test_that("a tree without splits gives the star tree", {
  star <- ape::read.tree(text = "(a,b,c,d,e);")
  res <- transfer_consensus(list(star, star))
  expect_identical(res$Nnode, 1L)
  expect_valid_phylo(res)
})

test_that("the split functions check their arguments before the routines run", {
  tree <- ape::read.tree(text = "((a,b),((c,d),(e,f)));")
  expect_error(transfer_consensus(list(tree), start = "greedy"), "should be one of")
  expect_error(transfer_consensus(list(tree), threads = -1), "threads must be a whole number")
  expect_error(transfer_consensus(list(tree), normalize = "yes"), "normalize must be TRUE or FALSE")
  expect_error(quartet_consensus(list(ape::read.tree(text = "(a,(b,c));"))),
               "4 to 100 tips, not 3")
  expect_error(quartet_consensus(list(ape::rtree(101))), "4 to 100 tips, not 101")
  expect_error(quartet_consensus(list(tree), best_improvement = NA),
               "best_improvement must be TRUE or FALSE")
})
