# Input the tree-space routines cannot read is rejected before it is read.
good4 <- list(membership = matrix(c(0L, 0L, 1L, 1L), 1), lengths = 1, leaf = rep(1, 4))

test_that("the two-tree routines reject trees they cannot read", {
  cases <- list(
    list(list(membership = good4$membership, lengths = numeric(0), leaf = good4$leaf),
         "tree 2: 0 split length(s) for 1 membership row(s)"),
    list(list(membership = matrix(0L, 1, 3), lengths = 1, leaf = good4$leaf),
         "tree 2: the membership matrix has 3 column(s) but there are 4 tips (leaf lengths)"),
    list(list(membership = matrix(0L, 1, 5), lengths = 1, leaf = rep(1, 5)),
         "tree 1 has 4 tips but tree 2 has 5 (leaf lengths)")
  )
  for (case in cases) {
    bad <- case[[1]]
    expect_error(native_distance(good4, bad), paste("cpp_bhv_distance:", case[[2]]), fixed = TRUE)
    expect_error(native_tree_at(good4, bad, 0.5), paste("cpp_bhv_tree_at:", case[[2]]), fixed = TRUE)
  }
  expect_error(native_distance(list(membership = good4$membership, lengths = 1:2, leaf = 1:5), good4),
               "cpp_bhv_distance: tree 1: the membership matrix has 4 column(s)", fixed = TRUE)
  expect_error(native_distance(list(membership = 1:4, lengths = 1, leaf = 1:4), good4),
               "Not a matrix.", fixed = TRUE)
})

test_that("the mean rejects lists it cannot read", {
  two <- list(good4, good4)
  call_mean <- function(memberships, lengths, leaves, nTip = 4L) {
    call_palvetra("cpp_bhv_mean", memberships, lengths, leaves, nTip, 10L, 1e-3, 2L)
  }
  m <- lapply(two, `[[`, "membership"); l <- lapply(two, `[[`, "lengths")
  f <- lapply(two, `[[`, "leaf")
  cases <- list(
    list(list(list(), list(), list()), "the tree list is empty"),
    list(list(m, l[1], f), "the lists of memberships, lengths and leaves have 2, 1 and 2 elements"),
    list(list(m, l, c(f, f)), "the lists of memberships, lengths and leaves have 2, 2 and 4 elements"),
    list(list(m, l, f, 5L), "tree 1: nTip is 5 but the leaf vector has 4 lengths"),
    list(list(m[1], l[1], list(1:5), 5L),
         "tree 1: the membership matrix has 4 column(s) but there are 5 tips (leaf lengths)"),
    list(list(m, list(1, numeric(0)), f), "tree 2: 0 split length(s) for 1 membership row(s)"),
    list(list(list(m[[1]], matrix(0L, 1, 3)), l, f),
         "tree 2: the membership matrix has 3 column(s) but there are 4 tips (leaf lengths)")
  )
  for (case in cases) {
    expect_error(do.call(call_mean, case[[1]]), paste("cpp_bhv_mean:", case[[2]]), fixed = TRUE)
  }
  expect_error(call_mean(list(m[[1]], 1:4), l, f), "Not a matrix.", fixed = TRUE)
})
