test_that("the greedy consensus gives the hand-checked texts", {
  cases <- list(
    list(list(), 3L, "(1,2,3)"),
    list(nw("((1,2),(3,4))", "((1,3),(2,4))"), 4L, "((1,2),(3,4))"),
    # identical trees: groups are written after the tips left in label order
    list(nw("(((1,2),3),(4,5))", "(((1,2),3),(4,5))"), 5L, "((3,(1,2)),(4,5))"),
    list(nw("(4,(5,(1,2,3)))"), 5L, "(4,(5,(1,2,3)))"),
    # {1,2,3} (twice) goes first; then {3,4} (word 12) is tried before
    # {1,2,3,4} (word 15) and rejected, and {1,2,3,4} is kept
    list(nw("((1,2,3),4,5)", "((1,2,3),4,5)", "(((3,4),1,2),5)"), 5L, "(5,(4,(1,2,3)))")
  )
  for (case in cases) expect_identical(greedy(case[[1]], case[[2]]), case[[3]])
})

test_that("tip 61 lies in the second 60-tip word", {
  # {1,61} (words 1, 1) sorts before {1,2} (words 3, 0) and wins their conflict
  a <- edge_from_newick(paste0("((1,61),", paste(2:60, collapse = ","), ")"))
  b <- edge_from_newick(paste0("((1,2),", paste(3:61, collapse = ","), ")"))
  expect_identical(greedy(list(b, a), 61L),
                   paste0("(", paste(2:60, collapse = ","), ",(1,61))"))
})

test_that("a cluster repeated by single-child nodes counts once", {
  chain <- matrix(c(5L,6L, 6L,7L, 7L,1L, 7L,2L, 5L,3L, 5L,4L), ncol = 2, byrow = TRUE)
  expect_identical(greedy(list(chain), 4L), "(3,4,(1,2))")
  # {1,2} ties with {1,3} and {2,4} and comes first in word order
  expect_identical(greedy(list(edge_from_newick("((1,3),(2,4))"), chain), 4L),
                   "(3,4,(1,2))")
})

test_that("the greedy consensus matches the definition on random tree sets", {
  set.seed(20261220)
  for (i in 1:60) {
    nTip <- sample(c(4:20, 58:70), 1)
    trees <- rearranged_trees(nTip, sample(2:15, 1), moves = 3)
    result <- greedy(trees, nTip)
    expect_identical(newick_clusters(result), reference_greedy(trees, nTip),
                     label = paste("random set", i, "on", nTip, "tips"))
  }
})

test_that("a balanced tree of 131,072 tips comes back fully resolved", {
  # heap numbering: inner node k has children 2k and 2k + 1; leaves are tips
  depth <- 17L
  n <- as.integer(2^depth)
  heap <- seq_len(2L * n - 1L)
  number <- integer(length(heap))
  number[heap >= n] <- heap[heap >= n] - n + 1L
  number[heap < n] <- n + heap[heap < n]
  kids <- heap[-1]
  edge <- cbind(number[kids %/% 2L], number[kids])
  edge <- edge[order(kids %/% 2L), ]
  storage.mode(edge) <- "integer"
  text <- greedy(list(edge, edge), n)
  expect_identical(lengths(regmatches(text, gregexpr("(", text, fixed = TRUE))), n - 1L)
  tips <- as.integer(strsplit(gsub("[()]", "", text), ",", fixed = TRUE)[[1]])
  expect_identical(sort(tips), seq_len(n))
})

test_that("unrelated trees follow the definition, whatever the order of their rows", {
  set.seed(20261221)
  for (i in 1:40) {
    nTip <- sample(c(4:16, 58:66), 1)
    trees <- lapply(seq_len(sample(2:10, 1)), function(k) edge_from_newick(random_newick(seq_len(nTip))))
    # on even rounds one tree holds the majority: the consensus is binary
    # after its clusters, and every later cluster must be refused
    if (i %% 2 == 0) trees <- c(rep(trees[1], length(trees)), trees)
    result <- greedy(trees, nTip)
    expect_identical(newick_clusters(result), reference_greedy(trees, nTip),
                     label = paste("set", i, "on", nTip, "tips"))
    expect_identical(greedy(lapply(trees, shuffle_rows), nTip), result,
                     label = paste("set", i, "with shuffled rows"))
  }
})

test_that("clusters that share their first tips keep the full word order", {
  # Tips 51..60 lead the word order. Five random groups hang from the root
  # of every tree, and one group of the ten tips joins a different group in
  # each tree: the five unions all start with those ten tips (more than the
  # packed first tips of the sort hold) and conflict with each other, so
  # only the full comparison of their words decides which one is kept.
  # 130 tips keep clusters as full words, 1,000 tips (17 words) as runs.
  set.seed(20261222)
  block <- paste0(paste0("(", 51:59, collapse = ","), ",60", strrep(")", 9))
  for (nTip in c(130L, 1000L)) {
    for (i in 1:4) {
      pool <- sample(setdiff(seq_len(nTip), 51:60), 20)
      rest <- setdiff(seq_len(nTip), c(pool, 51:60))
      groups <- vapply(split(pool, rep(1:5, 4)), random_newick, "")
      trees <- lapply(1:5, function(k) {
        groups[k] <- paste0("(", groups[k], ",", block, ")")
        edge_from_newick(paste0("(", paste(c(groups, rest), collapse = ","), ")"), nTip)
      })
      expect_identical(newick_clusters(greedy(trees, nTip)), reference_greedy(trees, nTip),
                       label = paste("set", i, "on", nTip, "tips"))
    }
  }
})
