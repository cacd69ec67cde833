# The transfer consensus without its N x N tables: distances, costs and
# compatibility recomputed from the split words where they are read give the
# tables' result, whatever the flags and the thread count.
flag_grid <- expand.grid(normalize = c(FALSE, TRUE), best = c(FALSE, TRUE),
                         majority = c(FALSE, TRUE))

test_that("recomputed cells give the tables' selection for all flags and thread counts", {
  for (case in random_split_sets()) for (k in seq_len(nrow(flag_grid))) {
    f <- flag_grid[k, ]
    run <- function(threads) {
      transfer(case$splits, case$nTip, f$normalize, f$best, f$majority, threads)
    }
    tabled <- run(1L)
    for (threads in c(1L, 2L, 4L)) {
      expect_identical(with_table_budget(0, run(threads)), tabled,
                       info = paste(case$nTip, "tips, flags", k, "threads", threads))
    }
  }
})

test_that("scans on threads make the serial moves, with and without tables", {
  # over 1,024 pooled splits: enough for the search to evaluate gains on threads
  set.seed(13)
  nTip <- 50L
  trees <- c(rearranged_trees(nTip, 30, moves = 12), lapply(1:20, function(i) random_tree(nTip)))
  splits <- lapply(trees, edge_raw_splits, nTip = nTip, flip = TRUE)
  for (k in seq_len(nrow(flag_grid))) {
    f <- flag_grid[k, ]
    run <- function(threads) transfer(splits, nTip, f$normalize, f$best, f$majority, threads)
    serial <- run(1L)
    expect_gt(length(serial$included), 1024)
    expect_gt(sum(serial$included), 10)
    for (threads in c(2L, 4L)) {
      info <- paste("flags", k, "threads", threads)
      expect_identical(run(threads), serial, info = info)
      expect_identical(with_table_budget(0, run(threads)), serial, info = info)
    }
  }
})

test_that("a budget just below the tables' size takes the table-free path alike", {
  set.seed(3)
  splits <- lapply(rearranged_trees(40L, 8, moves = 3), edge_raw_splits, nTip = 40L)
  res <- transfer(splits, 40L, best = TRUE, majority = TRUE)
  bytes <- 5 * length(res$included)^2  # a distance and a compatibility byte per cell
  for (budget in bytes - 0:1)
    expect_identical(with_table_budget(budget, transfer(splits, 40L, best = TRUE,
                                                        majority = TRUE)), res)
  expect_identical(call_palvetra("transfer_table_budget_internal", NA_real_), NA_real_)
  expect_identical(with_table_budget(7, call_palvetra("transfer_table_budget_internal", 7)), 7)
})

test_that("a pool whose tables exceed any memory runs without them and stops on Ctrl-C", {
  # 2^20 distinct splits on 64 tips: 5.5 TB of tables; recomputing their
  # cells takes hours, so only an interrupt ends the call within seconds
  ended <- run_interrupted("
    v <- 2 * seq_len(2^20)
    distinct <- matrix(as.raw(c(v %% 256, (v %/% 256) %% 256, v %/% 65536,
                                integer(5 * 2^20))), ncol = 8)
    .Call('_Palvetra_cpp_transfer_consensus', list(distinct), 64L, TRUE, FALSE, FALSE,
          2L, PACKAGE = 'Palvetra')", after = 2)
  expect_identical(ended$result, "interrupt")
  expect_lt(ended$seconds, 5)
})
