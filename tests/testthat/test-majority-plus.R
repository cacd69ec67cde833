majority_plus <- function(trees, nTip) call_palvetra("majorityPlusConsensusCpp", trees, nTip)
nw <- function(...) lapply(c(...), edge_from_newick)

test_that("the majority-rule-plus consensus gives the hand-checked texts", {
  cases <- list(
    list(list(), 3L, "(1,2,3)"),
    list(list(), 1L, "(1)"),
    list(nw("((3,1),(5,(4,2)))"), 5L, "((3,1),(5,(4,2)))"),
    # every inner cluster present once and contradicted once
    list(nw("((1,2),(3,4))", "((1,3),(2,4))"), 4L, "(1,2,3,4)"),
    # marks 2 - 1
    list(nw("((1,2),(3,4))", "((1,2),(3,4))", "((1,3),(2,4))"), 4L, "((1,2),(3,4))"),
    list(nw("((1,3),(2,4))", "((1,2),(3,4))", "((1,2),(3,4))"), 4L, "((1,2),(3,4))"),
    # compatible with every tree, present in one: mark 1 - 0
    list(nw("((1,2),3,4)", "(1,2,3,4)", "(1,2,3,4)"), 4L, "((1,2),3,4)"),
    # a tie drops the cluster
    list(nw("((1,2),3,4)", "((1,3),2,4)"), 4L, "(1,2,3,4)"),
    # merging into a star: one run of children 1..2, and two runs opened
    # at the same child, outermost first
    list(nw("(1,2,3,4)", "((1,2),3,4)"), 4L, "((1,2),3,4)"),
    list(nw("(1,2,3,4)", "(((1,2),3),4)"), 4L, "(((1,2),3),4)")
  )
  for (case in cases) expect_identical(majority_plus(case[[1]], case[[2]]), case[[3]])
})

test_that("the majority-rule-plus consensus matches its definition on random tree sets", {
  set.seed(20270104)
  expect_cluster_sets_as_defined("majorityPlusConsensusCpp", reference_majority_plus)
})

test_that("malformed input is stopped by the shared check", {
  good <- edge_from_newick("((1,2),(3,4))")
  expect_error(majority_plus(list(good, replace(good, 2, 0L)), 4L),
               "majorityPlusConsensusCpp: tree 2: node number 0 in row 2 is not positive",
               fixed = TRUE)
  expect_error(majority_plus(list(good), 0L),
               "majorityPlusConsensusCpp: nTip must be at least 1, not 0", fixed = TRUE)
  expect_error(majority_plus(list(good, 1:4), 4L), "Not a matrix.", fixed = TRUE)
})

test_that("a matrix without rows stands for the star tree", {
  empty <- matrix(integer(0), 0, 2)
  expect_identical(majority_plus(list(empty), 3L), "(1,2,3)")
  expect_identical(majority_plus(list(empty, edge_from_newick("((1,2),3)")), 3L), "((1,2),3)")
  # the first tree is aligned to the star's tip order when the star is merged in
  expect_identical(majority_plus(list(edge_from_newick("((2,3),1)"), empty), 3L), "(1,(2,3))")
})
