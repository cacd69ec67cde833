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
