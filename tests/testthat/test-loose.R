loose <- function(trees, nTip) call_palvetra("looseConsensusCpp", trees, nTip)
nw <- function(...) lapply(c(...), edge_from_newick)

test_that("the loose consensus gives the hand-checked texts", {
  cases <- list(
    list(list(), 3L, "(1,2,3)"),
    list(list(), 1L, "(1)"),
    list(nw("((3,1),(5,(4,2)))"), 5L, "((3,1),(5,(4,2)))"),
    # {3,4} is missing from the second tree but compatible with it
    list(nw("((1,2),(3,4))", "((1,2),3,4)"), 4L, "((1,2),(3,4))"),
    # all inner clusters conflict; the star keeps the second tree's tip
    # order after alignment to the first, 1,3,2,4, where {1,2} is split
    list(nw("((1,2),(3,4))", "((1,3),(2,4))"), 4L, "(1,3,2,4)"),
    list(nw("((1,2),(3,4))", "((1,2),(3,4))", "((1,3),(2,4))"), 4L, "(1,3,2,4)"),
    # clusters that one tree each has and the others leave open
    list(nw("((1,2),3,4,5)", "(1,2,(3,4),5)", "(1,2,3,4,5)"), 5L, "((1,2),(3,4),5)"),
    # merging into a star: one run of children 1..2, and two runs opened
    # at the same child, outermost first
    list(nw("((1,2),3,4)", "(1,2,3,4)"), 4L, "((1,2),3,4)"),
    list(nw("(((1,2),3),4)", "(1,2,3,4)"), 4L, "(((1,2),3),4)")
  )
  for (case in cases) expect_identical(loose(case[[1]], case[[2]]), case[[3]])
})

test_that("the loose consensus matches its definition on random tree sets", {
  set.seed(20270103)
  expect_cluster_sets_as_defined("looseConsensusCpp", reference_loose)
})

test_that("a single tree comes back unchanged, children in input order", {
  set.seed(7)
  for (nTip in c(2, 5, 17, 40)) {
    tree <- rearranged_trees(nTip, 1, collapse = 0.3)[[1]]
    expect_identical(loose(list(tree), nTip), newick_in_row_order(tree))
  }
})

test_that("double matrices give the same consensus as integer ones", {
  set.seed(11)
  trees <- rearranged_trees(25, 8, moves = 3)
  expect_identical(loose(lapply(trees, function(e) e + 0), 25), loose(trees, 25L))
})

test_that("malformed input is stopped by the shared check", {
  good <- edge_from_newick("((1,2),(3,4))")
  expect_error(loose(list(good, matrix(5:8, ncol = 1)), 4L),
               "looseConsensusCpp: tree 2: the edge matrix has 1 column", fixed = TRUE)
  expect_error(loose(list(good, good), 8L),
               "looseConsensusCpp: tree 1: nTip is 8 but the largest node number is 7",
               fixed = TRUE)
  expect_error(loose(list(good, 1:4), 4L), "Not a matrix.", fixed = TRUE)
})

test_that("a matrix without rows stands for the star tree", {
  empty <- matrix(integer(0), 0, 2)
  expect_identical(loose(list(empty), 3L), "(1,2,3)")
  expect_identical(loose(list(empty, edge_from_newick("((1,2),3)")), 3L), "((1,2),3)")
  expect_identical(loose(list(edge_from_newick("((2,3),1)"), empty), 3L), "((2,3),1)")
})

test_that("checked matrices that are no proper trees give a text or an error", {
  # a childless inner node holds no cluster and changes nothing
  childless <- matrix(c(4L,6L, 4L,5L, 5L,1L, 5L,2L, 4L,3L), ncol = 2, byrow = TRUE)
  expect_identical(loose(list(childless), 3L), "((1,2),3)")
  # tip 4 hangs below a cycle that the root does not reach
  detached <- matrix(c(5L,1L, 5L,2L, 5L,3L, 7L,8L, 8L,7L, 8L,4L), ncol = 2, byrow = TRUE)
  expect_error(loose(list(edge_from_newick("((1,2),(3,4))"), detached), 4L),
               "Internal error: node ID -1 out of range (depth vector size 0)", fixed = TRUE)
  set.seed(5)
  expect_identical(setdiff(non_tree_error_messages("looseConsensusCpp"),
                           "Internal error: node ID -1 out of range (depth vector size 0)"),
                   character(0))
})

test_that("a 100,000-tip caterpillar is merged without recursion", {
  n <- 100000L
  expected <- paste0(paste0("(", seq_len(n - 2), ",", collapse = ""),
                     "(", n - 1, ",", n, ")", strrep(")", n - 2))
  tree <- caterpillar(n)
  expect_identical(loose(list(tree, tree), n), expected)
})
