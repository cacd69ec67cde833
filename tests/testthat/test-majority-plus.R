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
