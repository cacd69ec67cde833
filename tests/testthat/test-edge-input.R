greedy <- function(trees, nTip) call_palvetra("greedyConsensusCpp", trees, nTip)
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
    list(matrix(integer(0), 0, 2), 6L, "tree 2: the edge matrix has no rows but nTip is 6")
  )
  eightTips <- edge_from_newick("((1,2,3,4),(5,6,7,8))")
  for (case in cases) {
    first <- if (case[[2]] > 4L) eightTips else good
    expect_error(greedy(list(first, case[[1]]), case[[2]]),
                 paste("greedyConsensusCpp:", case[[3]]), fixed = TRUE)
  }
  expect_error(greedy(list(good), 0L), "greedyConsensusCpp: nTip must be at least 1, not 0",
               fixed = TRUE)
  expect_error(greedy(list(), NA_integer_), "nTip must be at least 1")
})

test_that("what the tree reader accepts stays accepted", {
  # unreached node numbers, a single-child node, an empty tree on few tips
  gappy <- m(5,9, 9,1, 9,2, 5,7, 7,3, 7,4)
  expect_identical(greedy(list(gappy), 4L), "((1,2),(3,4))")
  chain <- m(5,6, 6,8, 8,1, 8,2, 5,7, 7,3, 7,4)
  expect_identical(greedy(list(chain, chain), 4L), "(1,2,(3,4))")
  expect_identical(greedy(list(matrix(integer(0), 0, 2)), 3L), "(1,2,3)")
  # a single-child chain of 20 nodes needs more than 2 * nTip + 5 slots
  long <- rbind(cbind(5:24, 6:25), m(25,1, 25,2, 5,3, 5,4))
  expect_identical(greedy(list(long, good), 4L), "(1,2,(3,4))")
})

test_that("a 100,000-tip caterpillar is walked without recursion", {
  n <- 100000L
  expect_identical(greedy(list(caterpillar(n)), n), caterpillar_newick(n))
})
