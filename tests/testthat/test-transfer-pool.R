# Reading, pooling and returning split matrices in the transfer consensus.
row_bytes <- function(...) matrix(as.raw(c(...)), nrow = 1)
pooled <- function(splits, nTip) transfer(splits, nTip, majority = TRUE)

test_that("a split and its complement pool into one canonical entry", {
  # tips {1,2} of 5, once as 0x03 and once as its complement 0x1c
  res <- pooled(list(row_bytes(0x03), row_bytes(0x1c)), 5L)
  expect_identical(res$raw_splits, row_bytes(0x1c, rep(0, 7)))
  expect_identical(res$light_side, 2L)
  expect_identical(res$included, TRUE)
  # bits beyond tip 5 are cleared before the orientation is chosen
  res <- pooled(list(row_bytes(0xe3), row_bytes(0x1c)), 5L)
  expect_identical(res$raw_splits, row_bytes(0x1c, rep(0, 7)))
})

test_that("the last word is masked by the tip count, all 64 bits at 64 tips", {
  ends <- c(0x01, rep(0x00, 6), 0x80)  # tips 1 and 64
  res <- pooled(list(row_bytes(ends)), 64L)
  expect_identical(res$raw_splits, row_bytes(0xfe, rep(0xff, 6), 0x7f))
  expect_identical(res$light_side, 2L)
  res <- pooled(list(row_bytes(ends, 0xfe)), 65L)  # bits above tip 65 set
  expect_identical(res$raw_splits, row_bytes(0xfe, rep(0xff, 6), 0x7f, 0x01, rep(0, 7)))
  expect_identical(res$light_side, 2L)
  res <- pooled(list(row_bytes(rep(0xff, 16)), row_bytes(0x02, rep(0, 15))), 128L)
  expect_identical(res$raw_splits, rbind(row_bytes(rep(0, 16)), row_bytes(0x02, rep(0, 15))))
  expect_identical(res$light_side, c(0L, 1L))
})

test_that("random split sets pool as the definitions say", {
  set.seed(41)
  for (nTip in c(7L, 63L, 64L, 70L)) {
    splits <- lapply(rearranged_trees(nTip, 4), edge_raw_splits, nTip = nTip,
                     flip = TRUE, junk = TRUE)
    splits[[2]] <- rbind(splits[[2]], splits[[1]][1, ], splits[[2]][1, ])
    ref <- reference_pool(splits, nTip)
    res <- transfer(splits, nTip)
    expect_identical(do.call(rbind, raw_sides(res$raw_splits, nTip)), ref$x)
    expect_identical(res$light_side, as.integer(ref$light))
    expect_identical(ncol(res$raw_splits), 8L * ((nTip + 63L) %/% 64L))
  }
})

test_that("other matrix types are coerced to raw", {
  expected <- pooled(list(row_bytes(0x03), row_bytes(0x1c)), 5L)
  expect_identical(pooled(list(matrix(3L), matrix(28)), 5L), expected)
  expect_identical(pooled(as.pairlist(list(row_bytes(0x03), row_bytes(0x1c))), 5L),
                   expected)
})

test_that("an empty pool gives three empty elements", {
  empty <- list(included = logical(0), raw_splits = matrix(raw(0), 0, 0),
                light_side = integer(0))
  expect_identical(transfer(list(matrix(raw(0), 0, 1)), 5L), empty)
  expect_identical(transfer(list(matrix(raw(0), 0, 0), matrix(raw(0), 0, 1)), 8L,
                            majority = TRUE, best = TRUE), empty)
})

test_that("bad input stops with the routine's name", {
  one <- row_bytes(0x03)
  cases <- list(
    list(list(), 5L, 1L, "the split list is empty"),
    list(list(row_bytes(3, 0)), 5L, 1L,
         "split matrix 1 has 2 column(s), expected 1 (ceil(n_tip / 8) for 5 tips)"),
    list(list(one, row_bytes(3, 0)), 5L, 1L, "split matrix 2 has 2 column(s), expected 1"),
    list(list(row_bytes(3, 0), one), 9L, 1L, "split matrix 2 has 1 column(s), expected 2"),
    list(list(one), 0L, 1L, "n_tip must be at least 1, not 0"),
    list(list(one), 5L, -1L, "n_threads must be 0 (the OpenMP default) or positive, not -1"),
    list(list(one), 5L, 100000L, "n_threads must be at most 1024, not 100000"))
  for (case in cases) {
    expect_error(transfer(case[[1]], case[[2]], threads = case[[3]]),
                 paste("cpp_transfer_consensus:", case[[4]]), fixed = TRUE)
    expect_error(call_palvetra("cpp_tc_profile", case[[1]], case[[2]], TRUE, FALSE,
                               FALSE, 1L, case[[3]]),
                 paste("cpp_tc_profile:", case[[4]]), fixed = TRUE)
  }
  expect_error(transfer(list(1:3), 5L), "Not a matrix.", fixed = TRUE)
  expect_error(transfer(list(matrix(list(1), 1)), 5L), "Not compatible with requested type")
})

test_that("NA flags and counts stop with the routine and the argument", {
  one <- list(row_bytes(0x03))
  flag <- c("normalize", "best_improvement", "init_majority")
  for (k in 1:3) for (na in list(NA, NA_integer_, NA_real_)) {
    flags <- list(TRUE, FALSE, FALSE)
    flags[[k]] <- na
    expect_error(do.call(transfer, c(list(one, 5L), flags)),
                 paste0("cpp_transfer_consensus: ", flag[k], " must be TRUE or FALSE, not NA"),
                 fixed = TRUE)
    expect_error(do.call(call_palvetra, c(list("cpp_tc_profile", one, 5L), flags, 1L, 1L)),
                 paste0("cpp_tc_profile: ", flag[k], " must be TRUE or FALSE, not NA"),
                 fixed = TRUE)
  }
  expect_error(transfer(one, 5L, normalize = c(TRUE, FALSE)),
               "cpp_transfer_consensus: normalize must be TRUE or FALSE, one value, not 2",
               fixed = TRUE)
  expect_error(transfer(one, 5L, best = "yes"),
               "cpp_transfer_consensus: best_improvement must be TRUE or FALSE", fixed = TRUE)
  expect_error(transfer(one, NA_integer_), "cpp_transfer_consensus: n_tip must be at least 1, not NA",
               fixed = TRUE)
  expect_error(transfer(one, 5L, threads = NA_integer_),
               "cpp_transfer_consensus: n_threads must be 0 (the OpenMP default) or positive, not NA",
               fixed = TRUE)
  expect_error(call_palvetra("cpp_tc_profile", one, 5L, TRUE, FALSE, FALSE, NA_integer_, 1L),
               "cpp_tc_profile: n_reps must be a number of repetitions, not NA", fixed = TRUE)
  # 0 and 1 as numbers are flags too
  expect_identical(transfer(one, 5L, 0, 1L, 1), transfer(one, 5L, FALSE, TRUE, TRUE))
})
