local_consensus <- function(trees, nTip, minNodes) {
  call_palvetra("localConsensus", trees, nTip, minNodes)
}
nw <- function(...) lapply(c(...), edge_from_newick)

test_that("the local consensus gives the hand-checked texts", {
  cases <- list(
    list(nw("(1,2)"), 2L, "(1,2)", "(1,2)"),
    # with minNodes the single tip 3 hangs from the root before the pair
    list(nw("((1,2),3)"), 3L, "(3,(1,2))", "((1,2),3)"),
    # no triplet is shared
    list(nw("((1,2),3)", "((1,3),2)"), 3L, "(1,2,3)", "(1,2,3)"),
    # no trees: nothing is unanimous
    list(list(), 5L, "(1,2,3,4,5)", "(1,2,3,4,5)"),
    list(list(matrix(c(2L, 1L), 1)), 1L, "1", ""),
    list(nw("(((1,2),(3,4)),(5,6))"), 6L, "(((1,2),(3,4)),(5,6))",
         "(((1,2),(3,4)),(5,6))"),
    # the programme peels one component at a time, so with minNodes it
    # does not find ((1,2,3,4),5), which displays the unanimous 12|5 and
    # 34|5 with two inner nodes instead of three
    list(nw("((1,2),(3,4),5)", "((1,2,3,4),5)"), 5L, "(5,(1,2),(3,4))",
         "((1,2),(3,4),5)"),
    list(list(caterpillar(20)), 20L, caterpillar_newick(20), caterpillar_newick(20))
  )
  for (case in cases) {
    expect_identical(local_consensus(case[[1]], case[[2]], TRUE), case[[3]])
    expect_identical(local_consensus(case[[1]], case[[2]], FALSE), case[[4]])
  }
})

test_that("input outside the method's range is refused with its name", {
  small <- edge_from_newick("((1,2),3)")
  expect_error(local_consensus(list(small), 21L, TRUE),
               "localConsensus: n > 20 not supported (exact-exponential)", fixed = TRUE)
  # the edge into node 5 comes after the edge out of it
  expect_error(local_consensus(list(small, small[c(4, 2, 1, 3), ]), 3L, FALSE),
               "localConsensus: tree 2: the rows are not in preorder", fixed = TRUE)
  expect_error(local_consensus(list(small), 0L, TRUE), "localConsensus: nTip", fixed = TRUE)
  expect_error(local_consensus(list(small, 1:4), 3L, TRUE), "Not a matrix.", fixed = TRUE)
})

test_that("the local consensus displays the unanimous triplets with the fewest resolved ones", {
  set.seed(20270110)
  for (i in 1:40) {
    nTip <- sample(4:8, 1)
    trees <- rearranged_trees(nTip, sample(1:10, 1), moves = sample(1:3, 1),
                              collapse = runif(1, 0, 0.5))
    shared <- unanimous_triplet_keys(trees, nTip)
    for (minNodes in c(TRUE, FALSE)) {
      text <- local_consensus(trees, nTip, minNodes)
      expect_setequal(newick_tips(text), seq_len(nTip))
      expect_length(newick_tips(text), nTip)
      shown <- newick_triplets(text, nTip)
      expect_true(all(shared %in% shown))
      if (!minNodes)
        expect_identical(length(shown), as.integer(fewest_resolved_triplets(shared, nTip)))
    }
  }
})

test_that("a long local consensus stops on Ctrl-C as an interrupt", {
  # four cherries and twelve loose tips: with triplets counted, about
  # 6 * 10^8 sets of components are weighed, some two seconds, the longest
  # call of 20 tips found; polls come every few milliseconds
  cherries <- paste0("((1,2),(3,4),(5,6),(7,8),", paste(9:20, collapse = ","), ")")
  edge <- paste(deparse(edge_from_newick(cherries)), collapse = "")
  ended <- run_interrupted(sprintf("
    .Call('_Palvetra_localConsensus', list(%s), 20L, FALSE, PACKAGE = 'Palvetra')",
    edge), after = 0.3)
  expect_identical(ended$result, "interrupt")
  expect_lt(ended$seconds, 1)
})
