m <- function(...) matrix(as.integer(c(...)), ncol = 2, byrow = TRUE)

test_that("hand-checked R* consensus texts", {
  cases <- list(
    # identical trees: support(1,2) = support(3,4) = 2
    list(c("((1,2),(3,4))"), 4L, "((1,2),(3,4))"),
    list(rep("((1,2),(3,4))", 3), 4L, "((1,2),(3,4))"),
    # two trees for 12|3 and one for 13|2 give 12|3 one unit of support
    list(c("((1,2),3)", "((1,2),3)", "((1,3),2)"), 3L, "((1,2),3)"),
    # one tree each: no majority, the star
    list(c("((1,2),3)", "((1,3),2)"), 3L, "(1,2,3)"),
    # a polytomy over {1,2,3} votes for none of the three pairs
    list(c("(1,2,3)", "(1,2,3)", "((1,2),3)"), 3L, "((1,2),3)"),
    list(c("(1,2,3)", "((1,2),3)", "((2,3),1)"), 3L, "(1,2,3)"),
    # children written in order of their smallest tip
    list(c("((5,4),((3,2),1))"), 5L, "((1,(2,3)),(4,5))"),
    # 12|3 wins 2:1, 45 is unanimous; {1,2,3} holds as 12|4 etc. are 3:0
    list(c("(((1,2),3),(4,5))", "((1,(2,3)),(4,5))", "(((1,2),3),4,5)"), 5L,
         "(((1,2),3),(4,5))"),
    # 12|3 ties 1:1 with 23|1 while {1,2,3} | {4,5} is unanimous
    list(c("(((1,2),3),(4,5))", "((1,(2,3)),(4,5))"), 5L, "((1,2,3),(4,5))")
  )
  for (case in cases) {
    expect_identical(rstar(nw(case[[1]]), case[[2]]), case[[3]],
                     label = paste(case[[1]], collapse = " "))
  }
  # no trees: every support is 0
  expect_identical(rstar(list(), 5L), "(1,2,3,4,5)")
  # fewer than three tips: the trivial text, the trees unread
  expect_identical(rstar(list(1:3), 2L), "(1,2)")
  expect_identical(rstar(list(), 1L), "(1)")
  expect_identical(rstar(list(), 0L), "()")
})

test_that("the size guard stops at more than 2.4e9 bytes of depth tables", {
  few <- nw("(1,2,3)")
  expect_error(rstar(rep(few, 50), 3500L),
               paste("rStarConsensus: the k per-tree LCA-depth matrices would need",
                     "~2.5 GB (k = 50, n = 3500). Reduce the number of trees or leaves."),
               fixed = TRUE)
  # 4 * 6 * 10001^2 bytes is just over; 4 * 6 * 10000^2 is exactly 2.4e9 and
  # passes, to the tree check (which fails before anything is allocated)
  expect_error(rstar(rep(few, 6), 10001L), "~2.4 GB (k = 6, n = 10001)", fixed = TRUE)
  expect_error(rstar(rep(few, 6), 10000L),
               "rStarConsensus: tree 1: nTip is 10000 but the largest node number is 4",
               fixed = TRUE)
  expect_error(rstar(rep(few, 24), 5000L), "rStarConsensus: tree 1: nTip is 5000",
               fixed = TRUE)
})

test_that("malformed trees are refused by the tree check", {
  expect_error(rstar(list(edge_from_newick("((1,2),(3,4))"), m(5,6, 6,1, 6,2, 5,3)), 4L),
               "rStarConsensus: tree 2: tip 4 is not the child of any row", fixed = TRUE)
  expect_error(rstar(list(1:6), 4L), "Not a matrix.", fixed = TRUE)
})

test_that("rows out of preorder fail the self-check up to 50 tips only", {
  # (4,(1,2),3) with the rows below node 6 before the row entering it
  bad <- m(5,4, 6,1, 6,2, 5,3, 5,6)
  expect_error(rstar(list(edge_from_newick("((1,2),3,4)"), bad), 4L),
               "rStarConsensus: internal LCA self-check failed (tree = 1, a = 1, b = 1).",
               fixed = TRUE)
  # the same shape on 51 tips is read as the tree it is
  rest <- 3:50
  late <- rbind(m(52,51, 53,1, 53,2), cbind(52L, rest), m(52,53))
  expect_identical(rstar(list(late, late), 51L),
                   paste0("((1,2),", paste(3:51, collapse = ","), ")"))
  # a preorder with the inner nodes numbered any way passes
  expect_identical(rstar(list(m(7,4, 7,5, 5,1, 5,6, 6,2, 6,3)), 4L), "((1,(2,3)),4)")
})

test_that("the R* consensus holds exactly the clusters of its definition", {
  set.seed(9)
  for (i in seq_len(60)) {
    nTip <- sample(4:12, 1)
    trees <- rstar_tree_set(nTip, sample(2:20, 1))
    result <- rstar(trees, nTip)
    label <- paste("random set", i, "on", nTip, "tips")
    expect_identical(newick_clusters(result), reference_rstar(trees, nTip), label = label)
    expect_identical(sort(newick_tip_order(result)), seq_len(nTip), label = label)
  }
})

test_that("copies of one tree give that tree back", {
  set.seed(10)
  # up to 50 tips and beyond (no self-check), a deep caterpillar included
  for (nTip in c(9L, 50L, 51L, 130L)) {
    tree <- parent_edge(collapse_edges(edge_parents(random_tree(nTip)), nTip, 0.3), nTip)
    result <- rstar(rep(list(tree), 3), nTip)
    expect_identical(newick_clusters(result),
                     sort(unique(vapply(edge_clusters(tree, nTip), cluster_key, ""))),
                     label = paste(nTip, "tips"))
  }
  expect_identical(rstar(list(caterpillar(300)), 300L), caterpillar_newick(300))
})

test_that("the text does not depend on row order or inner node numbers", {
  set.seed(11)
  for (i in seq_len(15)) {
    nTip <- sample(c(5:12, 51:60), 1)
    trees <- rstar_tree_set(nTip, sample(2:12, 1))
    shuffled <- lapply(trees, shuffled_rows, preorder = nTip <= 50)
    expect_identical(rstar(shuffled, nTip), rstar(trees, nTip),
                     label = paste("set", i, "on", nTip, "tips"))
  }
})

test_that("an interrupt ends a long R* call as an interrupt", {
  skip_on_os("windows")
  # One caterpillar on 7,000 tips: about 5.7e10 triplets, over a minute.
  # After the interrupt the tables (about 300 MB) are gone and R goes on.
  ended <- run_interrupted(after = 1.5, code = '
    nTip <- 7000L
    spine <- nTip + seq_len(nTip - 1)
    edge <- rbind(cbind(rep(spine[-length(spine)], each = 2),
                        as.vector(rbind(seq_len(nTip - 2), spine[-1]))),
                  c(2 * nTip - 1, nTip - 1), c(2 * nTip - 1, nTip))
    storage.mode(edge) <- "integer"
    rss <- function() {
      if (!file.exists("/proc/self/status")) return(0)
      line <- grep("^VmRSS:", readLines("/proc/self/status"), value = TRUE)
      as.numeric(gsub("[^0-9]", "", line)) / 1024
    }
    before <- rss()
    caught <- tryCatch(
      .Call("_Palvetra_rStarConsensus", list(edge), nTip, PACKAGE = "Palvetra"),
      interrupt = function(i) "interrupt")
    if (!identical(caught, "interrupt")) stop("not an interrupt: ", caught)
    small <- matrix(c(4L, 4L, 5L, 5L, 1L, 5L, 2L, 3L), ncol = 2)
    again <- .Call("_Palvetra_rStarConsensus", list(small), 3L, PACKAGE = "Palvetra")
    if (!identical(again, "(1,(2,3))")) stop("afterwards: ", again)
    # AddressSanitizer holds freed memory in quarantine
    sanitized <- grepl("asan", Sys.getenv("LD_PRELOAD"), fixed = TRUE)
    if (!sanitized && rss() - before > 100) stop(round(rss() - before), " MB kept")')
  expect_identical(ended$result, "finished")
  expect_lt(ended$seconds, 5)
})
