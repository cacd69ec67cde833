quartet4 <- list(edge_from_newick("((1,2),(3,4))"), edge_from_newick("((1,3),(2,4))"))

test_that("the self-check answers 42", {
  expect_identical(call_palvetra("consensus_rcpp_selfcheck"), 42L)
})

test_that("arguments are converted as R values", {
  expected <- greedy(quartet4, 4L)
  expect_identical(greedy(as.pairlist(quartet4), 4L), expected)
  expect_identical(greedy(lapply(quartet4, function(e) e + 0), 4L), expected)
  expect_identical(greedy(quartet4, 4), expected)
  expect_error(greedy(list(1:4), 4L), "Not a matrix.", fixed = TRUE)
  expect_error(greedy(quartet4, c(4L, 4L)),
               "Expecting a single value: [extent=2].", fixed = TRUE)
})

test_that("routines are found only under their registered names", {
  expect_error(.Call("greedyConsensusCpp", quartet4, 4L, PACKAGE = "Palvetra"),
               "not available")
  expect_error(.Call("R_init_Palvetra", PACKAGE = "Palvetra"), "not available")
})
