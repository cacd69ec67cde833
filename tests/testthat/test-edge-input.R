good <- edge_from_newick("((1,2),(3,4))")
m <- function(...) matrix(as.integer(c(...)), ncol = 2, byrow = TRUE)

test_that("malformed edge matrices are rejected with the tree's position", {
  cases <- list(
    list(matrix(5:8, ncol = 1), 4L, "tree 2: the edge matrix has 1 column"),
    list(replace(good, 3, NA), 4L, "tree 2: missing node number in row 3"),
    list(replace(good, 2, 0L), 4L, "tree 2: node number 0 in row 2 is not positive"),
    list(replace(good, 8, -3L), 4L, "tree 2: node number -3 in row 2 is not positive"),
    list(good, 8L, "tree 2: nTip is 8 but the largest node number is 7"),
    list(replace(good, 1, 1e6L), 4L, "tree 2: node number 1000000 is too large"),
    list(m(5,6, 6,1, 6,2, 5,7, 7,3, 7,3), 4L, "tree 2: node 3 is the child of row 5 and row 6"),
    list(m(6,1, 6,2, 5,6, 5,7, 7,3, 7,4), 4L, "tree 2: the root 6 (parent in row 1) is also the child in row 3"),
    list(m(5,6, 6,1, 6,2, 5,7, 7,3, 7,8), 4L, "tree 2: tip 4 is not the child of any row"),
    list(m(5,6, 6,1, 6,2, 5,3, 3,4), 4L, "tree 2: tip 3 has children (row 5)"),
    list(m(1,5, 5,2, 5,3, 5,4), 4L, "tree 2: tip 1 has children (row 1)"),
    list(matrix(integer(0), 0, 2), 6L, "tree 2: the edge matrix has no rows but nTip is 6"),
    # tip 2 hangs from a second root; then from a cycle
    list(m(5,6, 6,1, 5,7, 7,3, 7,4, 8,2), 4L, "tree 2: tip 2 is not reached from the root 5"),
    list(m(5,1, 5,3, 5,4, 8,9, 9,8, 9,2), 4L, "tree 2: tip 2 is not reached from the root 5"),
    # a part without tips beside the tree
    list(m(5,6, 6,1, 6,2, 5,7, 7,3, 7,4, 9,8, 8,9), 4L, "tree 2: row 7 is not connected to the root 5"),
    # every tip off the root; a tip the caller did not count
    list(m(5,6, 7,1, 7,2, 7,3, 7,4), 4L, "tree 2: node 6 (row 1) has no children, but only nodes 1..4 are tips"),
    list(edge_from_newick("((1,2),(3,4))"), 3L, "tree 2: node 4 (row 6) has no children, but only nodes 1..3 are tips")
  )
  for (case in cases) {
    first <- edge_from_newick(paste0("(", paste(seq_len(case[[2]]), collapse = ","), ")"))
    expect_error(greedy(list(first, case[[1]]), case[[2]]),
                 paste("greedyConsensusCpp:", case[[3]]), fixed = TRUE)
  }
  expect_error(greedy(list(good), 0L), "greedyConsensusCpp: nTip must be at least 1, not 0",
               fixed = TRUE)
  expect_error(greedy(list(), NA_integer_), "nTip must be at least 1")
})

test_that("what the tree reader accepts stays accepted", {
  # unreached node numbers, an empty tree on few tips
  gappy <- m(5,9, 9,1, 9,2, 5,7, 7,3, 7,4)
  expect_identical(greedy(list(gappy), 4L), "((1,2),(3,4))")
  expect_identical(greedy(list(matrix(integer(0), 0, 2)), 3L), "(1,2,3)")
})

test_that("single-child nodes are collapsed: a cluster counts once per tree", {
  chain <- m(5,6, 6,8, 8,1, 8,2, 5,7, 7,3, 7,4)
  expect_identical(greedy(list(chain, chain), 4L), "((1,2),(3,4))")
  # a chain of 20 single-child nodes, and a root with a single child
  long <- rbind(cbind(5:24, 6:25), m(25,1, 25,2, 5,3, 5,4))
  expect_identical(greedy(list(long, good), 4L), "((1,2),(3,4))")
  lone <- m(6,5, 5,1, 5,2, 5,3, 5,4)
  # two trees ((1,2),(3,4)) are not outvoted by one tree repeating {1,3}
  twice <- m(5,8, 8,9, 9,6, 6,1, 6,3, 5,7, 7,2, 7,4)
  for (method in c("greedyConsensusCpp", "looseConsensusCpp", "majorityPlusConsensusCpp")) {
    expect_identical(call_palvetra(method, list(lone), 4L), "(1,2,3,4)", label = method)
    expect_identical(call_palvetra(method, list(m(5,8, 8,6, 6,1, 6,2, 5,7, 7,3, 7,4)), 4L),
                     "((1,2),(3,4))", label = method)
  }
  expect_identical(greedy(list(good, good, twice), 4L), "((1,2),(3,4))")
  expect_identical(greedy(list(m(2,3, 3,1)), 1L), "(1)")
})

test_that("an nTip whose text R could not hold is refused before any work", {
  for (method in c("greedyConsensusCpp", "looseConsensusCpp", "majorityPlusConsensusCpp"))
    expect_error(call_palvetra(method, list(), 2147483647L),
                 paste0(method, ": nTip 2147483647 is too large"), fixed = TRUE)
})

test_that("a 100,000-tip caterpillar is walked without recursion", {
  n <- 100000L
  expect_identical(greedy(list(caterpillar(n)), n), caterpillar_newick(n))
})
