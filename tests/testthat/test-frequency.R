frequency <- function(trees, nTip) call_palvetra("frequencyConsensusCpp", trees, nTip)
nw <- function(...) lapply(c(...), edge_from_newick)

test_that("the frequency difference consensus gives the hand-checked texts", {
  cases <- list(
    # one tree comes back heaviest child first
    list(nw("((1,2),(3,(4,5)))"), 5L, "(((4,5),3),(1,2))"),
    # {1,2} and {1,3} conflict with frequency 1 each: both go
    list(nw("((1,2),3,4)", "((1,3),2,4)"), 4L, "(2,4,1,3)"),
    # {1,2} twice beats {1,3} once
    list(nw("((1,2),3,4)", "((1,2),3,4)", "((1,3),2,4)"), 4L, "((2,1),4,3)"),
    list(nw("((1,2),(3,(4,5)))", "((1,2),(3,(4,5)))", "((1,2),(3,(4,5)))"), 5L,
         "(((4,5),3),(1,2))"),
    list(list(), 4L, "(1,2,3,4)"),
    # the merge orders the result's children by the folded tree's tips
    list(nw("(1,2)", "(2,1)"), 2L, "(2,1)"),
    list(list(matrix(c(2L, 1L), 1)), 1L, "(1)")
  )
  for (case in cases) {
    expect_identical(frequency(case[[1]], case[[2]]), case[[3]])
  }
})

test_that("a cluster survives only by beating every conflicting one", {
  # {1,2} (2) against {2,3} (2): equal counts drop both; {4,5} stays. The
  # last tree brings {2,3} back, and only the filter against the first
  # trees takes it out again
  trees <- nw("((1,2),3,(4,5))", "((1,2),3,(4,5))", "(1,(2,3),(4,5))", "(1,(2,3),4,5)")
  expect_identical(newick_clusters(frequency(trees, 5L)), "4,5")
  # with {2,3} once, {1,2} beats it
  expect_identical(newick_clusters(frequency(trees[1:3], 5L)), c("1,2", "4,5"))
  # {1,2} and {1,2,3} lie off the first tree's heavy path; restricted to
  # their tips, {2,4,...,10} of the other trees keeps only tip 2 and is
  # found on the edge above it
  trees <- nw("(((1,2),3),(4,5,6,7,8,9,10))", "(1,3,(2,4,5,6,7,8,9,10))",
              "(1,3,(2,4,5,6,7,8,9,10))")
  expect_identical(newick_clusters(frequency(trees, 10L)),
                   c("2,4,5,6,7,8,9,10", "4,5,6,7,8,9,10"))
  # a cluster nested in a losing one is kept on its own merit
  trees <- nw("(((1,2),3),4,5)", "(((1,2),3),4,5)", "((1,2),(3,4),5)", "((1,2),(3,4),5)")
  expect_identical(newick_clusters(frequency(trees, 5L)), "1,2")
})

test_that("the frequency difference consensus matches the definition on random sets", {
  set.seed(20261221)
  for (i in 1:120) {
    nTip <- sample(c(4:20, 4:70), 1)
    trees <- random_frequency_set(nTip)
    result <- frequency(trees, nTip)
    label <- paste("random set", i, "on", nTip, "tips and", length(trees), "trees")
    expect_identical(newick_clusters(result), reference_frequency_difference(trees, nTip),
                     label = label)
    expect_identical(sort(newick_tip_order(result)), seq_len(nTip), label = label)
    expect_false(grepl(";", result), label = label)
  }
})

test_that("the children follow the fold: texts of the merge-by-merge procedure", {
  # written by a run that filtered and merged whole trees at every step;
  # they pin the child order that contractions and merges leave, on sets
  # whose rows are shuffled in preorder, as when they were written
  expected <- c(
    "(((5,6),8),4,(2,9),(1,3),7)",
    "((((((1,2),12),((4,14),9)),(((3,7),11),5)),((10,13),8)),6)",
    "(16,3,9,(11,4),(7,10),((14,8),2),((19,12),20),(17,6),((15,18),5),(1,13))",
    paste0("((((7,30),((15,31),(25,27),19),2,3,20,22),1,(28,29),14,12,(5,6),21,",
           "((10,23),13),26,4,24),(((8,32),(18,33)),11,9),17,16)"),
    paste0("((23,((((8,12),(48,28)),(49,31)),26),(53,54)),58,((57,15),29),6,36,44,",
           "41,((52,20),34),62,5,32,((68,18),45,39),40,(43,61),(38,37),42,(2,69,10),",
           "11,9,(3,55),22,16,4,51,47,14,(7,60),33,1,30,24,(67,66),35,((63,59),46),",
           "64,65,27,(13,19),70,25,56,21,50,17)"))
  set.seed(20261223)
  for (i in seq_along(expected)) {
    nTip <- c(9L, 14L, 20L, 33L, 70L)[i]
    expect_identical(frequency(random_frequency_set(nTip, preorder = TRUE), nTip),
                     expected[i])
  }
})

test_that("trees that differ on more than 64 of their subtrees match the definition", {
  # independent base trees leave most clusters unshared, so the filter runs
  # on the whole trees rather than on one word of shared subtrees
  set.seed(20261220)
  for (i in 1:6) {
    nTip <- sample(100:130, 1)
    trees <- random_frequency_set(nTip)
    expect_identical(newick_clusters(frequency(trees, nTip)),
                     reference_frequency_difference(trees, nTip),
                     label = paste("set", i, "on", nTip, "tips"))
  }
})

test_that("one tree returns its own clusters, whatever its rows", {
  set.seed(7)
  for (nTip in c(3, 9, 64, 65)) {
    edge <- shuffled_rows(with_single_child_nodes(rearranged_trees(nTip, 1)[[1]], 2),
                          preorder = FALSE)
    expected <- nontrivial_clusters_any_order(edge, nTip)
    expect_identical(newick_clusters(frequency(list(edge), nTip)), expected)
  }
})

test_that("a double edge matrix gives the same result as the integer one", {
  set.seed(11)
  trees <- random_frequency_set(30)
  doubles <- lapply(trees, function(e) { storage.mode(e) <- "double"; e })
  expect_identical(frequency(doubles, 30L), frequency(trees, 30L))
})

test_that("malformed input is refused by the edge-matrix check", {
  good <- edge_from_newick("((1,2),3,4)")
  expect_error(frequency(list(good, 1:4), 4L), "Not a matrix.", fixed = TRUE)
  expect_error(frequency(list(good, good[-2, ]), 4L),
               "frequencyConsensusCpp: tree 2: tip 1 is not the child of any row", fixed = TRUE)
  expect_error(frequency(list(good), 0L), "frequencyConsensusCpp: nTip must be at least 1")
  expect_error(frequency(list(good), c(4L, 4L)), "Expecting a single value: [extent=2].",
               fixed = TRUE)
})

test_that("a 100,000-tip caterpillar passes without deep recursion", {
  n <- 100000L
  cat <- caterpillar(n)
  expect_identical(frequency(list(cat, cat), n),
                   paste0("(", strrep("(", n - 2), n - 1, ",", n, ")",
                          paste0(",", rev(seq_len(n - 2)), ")", collapse = "")))
})

test_that("a long call ends on a user interrupt", {
  skip_on_os("windows")
  dir <- tempfile("frequency-interrupt")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  started <- file.path(dir, "started")
  finished <- file.path(dir, "finished")
  script <- file.path(dir, "child.R")
  # 300 caterpillars on 20,000 tips in random tip orders: far longer than
  # the wait below.
  writeLines(c(
    "library(Palvetra)",
    sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(file.path(dir, "pid"))),
    "n <- 20000L",
    "set.seed(1)",
    "spine <- n + seq_len(n - 1)",
    "rows <- rbind(cbind(rep(spine[-length(spine)], each = 2), as.vector(rbind(seq_len(n - 2), spine[-1]))), c(2 * n - 1, n - 1), c(2 * n - 1, n))",
    "storage.mode(rows) <- 'integer'",
    "trees <- lapply(1:300, function(i) { e <- rows; tip <- e[, 2] <= n; e[tip, 2] <- sample(n)[e[tip, 2]]; e })",
    sprintf("writeLines('', %s)", deparse(started)),
    "try(.Call('_Palvetra_frequencyConsensusCpp', trees, n, PACKAGE = 'Palvetra'))",
    sprintf("writeLines('', %s)", deparse(finished))
  ), script)
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)
  system(sprintf("R_LIBS=%s %s --vanilla %s >/dev/null 2>&1", shQuote(libs),
                 shQuote(file.path(R.home("bin"), "Rscript")), shQuote(script)), wait = FALSE)
  waited <- 0
  while (!file.exists(started) && waited < 60) { Sys.sleep(0.1); waited <- waited + 0.1 }
  expect_true(file.exists(started))
  pid <- as.integer(readLines(file.path(dir, "pid")))
  Sys.sleep(1)
  tools::pskill(pid, tools::SIGINT)
  alive <- function() isTRUE(tools::pskill(pid, 0L))
  waited <- 0
  while (alive() && waited < 15) { Sys.sleep(0.1); waited <- waited + 0.1 }
  if (alive()) tools::pskill(pid, tools::SIGKILL)
  expect_lt(waited, 15)
  expect_false(file.exists(finished))
})
