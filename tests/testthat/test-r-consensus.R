# The exported consensus functions of the cluster methods, on labelled trees.

cluster_methods <- list(
  greedy = list(fun = greedy_consensus, routine = "_Palvetra_greedyConsensusCpp"),
  loose = list(fun = loose_consensus, routine = "_Palvetra_looseConsensusCpp"),
  majority_plus = list(fun = majority_plus_consensus,
                       routine = "_Palvetra_majorityPlusConsensusCpp"),
  frequency_difference = list(fun = frequency_difference_consensus,
                              routine = "_Palvetra_frequencyConsensusCpp"),
  adams = list(fun = adams_consensus, routine = "_Palvetra_adamsConsensusCpp"),
  rstar = list(fun = rstar_consensus, routine = "_Palvetra_rStarConsensus"),
  local_min_nodes = list(fun = function(trees, ...) local_consensus(trees, TRUE, ...),
                         routine = "_Palvetra_localConsensus", extra = list(TRUE)),
  local_triplets = list(fun = function(trees, ...) local_consensus(trees, FALSE, ...),
                        routine = "_Palvetra_localConsensus", extra = list(FALSE))
)

routine_newick <- function(m, edges, n) {
  do.call(.Call, c(list(m$routine, edges, n), m$extra, PACKAGE = "Palvetra"))
}

for (name in names(cluster_methods)) {
  m <- cluster_methods[[name]]

  test_that(paste(name, "returns the routine's clusters under the input's labels, with their support"), {
    set.seed(101)
    for (set in 1:12) {
      n <- sample(4:12, 1)
      trees <- labelled_tree_set(sample(1:9, 1), n, swaps = sample(0:3, 1))
      rooted <- set %% 3 != 0
      labels <- trees[[1]]$tip.label
      res <- m$fun(trees, rooted = rooted)
      expect_valid_phylo(res)
      expect_identical(res$tip.label, labels)
      expect_identical(res$Nnode, length(res$node.label))
      expected <- newick_label_keys(
        routine_newick(m, labelled_edges(trees, labels, rooted), n), labels)
      if (rooted) {
        expect_identical(tree_cluster_keys(res), expected)
        support <- result_support(res)
        expect_equal(unname(support), unname(cluster_share(names(support), trees)))
        # prop.clades gives NA for a cluster of no tree (the Adams and R*
        # consensus can hold one).
        counted <- ape::prop.clades(res, trees, rooted = TRUE)
        expect_equal(res$node.label, ifelse(is.na(counted), 0, counted) / length(trees))
      } else {
        expect_false(ape::is.rooted(res))
        expect_identical(tree_split_keys(res, labels[1]),
                         cluster_keys_as_splits(expected, labels))
        support <- result_support(res, splits = TRUE, away = labels[1])
        expect_equal(unname(support),
                     unname(cluster_share(names(support), trees, TRUE, labels[1])))
      }
    }
  })

  test_that(paste(name, "of one tree is that tree, with full support"), {
    tree <- ape::read.tree(text = "((a,b),(c,(d,e)));")
    res <- m$fun(list(tree))
    expect_identical(tree_cluster_keys(res), tree_cluster_keys(tree))
    expect_equal(res$node.label, rep(1, res$Nnode))
  })
}

test_that("every function names the offending tree and label, and wants at least one tree", {
  t1 <- ape::read.tree(text = "((a,b),(c,d));")
  dup <- ape::read.tree(text = "((a,b),(c,a));")
  lacks <- ape::read.tree(text = "((a,b),(c,e));")
  extra <- ape::read.tree(text = "((a,b),(c,(d,e)));")
  all_methods <- c(lapply(cluster_methods, `[[`, "fun"),
                   list(quartet = quartet_consensus, transfer = transfer_consensus))
  for (name in names(all_methods)) {
    f <- all_methods[[name]]
    expect_error(f(list(t1, dup)), "tree 2 has the tip label \"a\" more than once",
                 info = name)
    expect_error(f(list(t1, lacks)), "tree 2 lacks the tip label \"d\" of tree 1",
                 info = name)
    expect_error(f(list(t1, t1, extra)), "tree 3 has the tip label \"e\" that tree 1 lacks",
                 info = name)
    expect_error(f(list()), "at least one tree", info = name)
    expect_error(f(t1), "not a single phylo", info = name)
    expect_error(f(list(t1, "x")), "tree 2 is not a phylo object", info = name)
  }
})

test_that("every cluster in more than half of the trees is in the greedy and the majority-rule-plus consensus, with ape's support", {
  set.seed(7)
  for (set in 1:10) {
    n <- sample(5:40, 1)
    trees <- labelled_tree_set(sample(3:15, 1), n, swaps = sample(1:4, 1))
    majority <- ape::consensus(trees, p = 0.5, rooted = TRUE)
    expected <- result_support(majority)
    for (f in list(greedy_consensus, majority_plus_consensus)) {
      support <- result_support(f(trees, rooted = TRUE))
      expect_true(all(names(expected) %in% names(support)))
      expect_equal(support[names(expected)], expected)
    }
  }
})

test_that("support values are the shares of trees holding each cluster, on larger random sets", {
  set.seed(12)
  for (set in 1:4) {
    trees <- labelled_tree_set(30, 60, swaps = 6, collapse = 0.05)
    for (f in list(greedy_consensus, loose_consensus)) {
      res <- f(trees, rooted = TRUE)
      expect_equal(res$node.label,
                   ape::prop.clades(res, trees, rooted = TRUE) / length(trees))
    }
    res <- greedy_consensus(trees, rooted = FALSE)
    counted <- ape::prop.clades(res, trees, rooted = FALSE) / length(trees)
    expect_equal(res$node.label[-1], counted[-1])
  }
})

test_that("a cluster above single-child nodes counts once, and single-child nodes stay out of the result", {
  stacked <- ape::read.tree(text = "((((a,b))),c,d);")
  other <- ape::read.tree(text = "((b,c),a,d);")
  trees <- list(stacked, other, other)
  # three-child roots taken as stored (the function warns that ape calls
  # them unrooted)
  res <- suppressWarnings(greedy_consensus(trees, rooted = TRUE))
  expect_identical(tree_cluster_keys(res), "b c")
  expect_equal(res$node.label, c(1, 2 / 3))
  res <- suppressWarnings(majority_plus_consensus(list(stacked, stacked, other),
                                                  rooted = TRUE))
  expect_valid_phylo(res)
  expect_false(ape::has.singles(res))
  expect_identical(tree_cluster_keys(res), "a b")
})

test_that("equally frequent clusters are tried in the first tree's tip order", {
  ab <- ape::read.tree(text = "((a,b),c);")
  bc <- ape::read.tree(text = "((b,c),a);")
  # Tips of the first tree a, b, c: {a, b} comes before {b, c}.
  expect_identical(tree_cluster_keys(greedy_consensus(list(ab, bc))), "a b")
  # Tips of the first tree b, c, a, or c, b, a: {b, c} comes first.
  expect_identical(tree_cluster_keys(greedy_consensus(list(bc, ab))), "b c")
  cb <- ape::read.tree(text = "((c,b),a);")
  expect_identical(tree_cluster_keys(greedy_consensus(list(cb, ab))), "b c")
})

test_that("small hand-checked consensus trees come back as labelled Newick with support", {
  trees <- ape::read.tree(text = c("((a,b),(c,d));", "((d,c),(b,a));", "((a,c),(b,d));"))
  newick <- function(tree) {
    tree$node.label <- round(tree$node.label, 3)
    ape::write.tree(tree)
  }
  expect_identical(newick(greedy_consensus(trees)), "((a,b)0.667,(c,d)0.667)1;")
  expect_identical(newick(loose_consensus(trees[1:2])), "((a,b)1,(c,d)1)1;")
  expect_identical(newick(majority_plus_consensus(trees[c(1, 3)])), "(a,b,c,d)1;")
  expect_identical(newick(greedy_consensus(trees, rooted = FALSE)), "(a,b,(c,d)0.667)1;")
})

test_that("rooted defaults to TRUE only when every tree is rooted", {
  rooted <- ape::read.tree(text = c("((a,b),(c,d));", "((a,b),(c,d));"))
  res <- greedy_consensus(rooted)
  expect_true(ape::is.rooted(res))
  expect_identical(tree_cluster_keys(res), c("a b", "c d"))
  mixed <- c(rooted, ape::read.tree(text = "(a,b,(c,d));"))
  res <- greedy_consensus(mixed)
  expect_false(ape::is.rooted(res))
  expect_identical(tree_split_keys(res, "a"), "c d")
  expect_equal(res$node.label[-1], 1)
  expect_error(greedy_consensus(rooted, rooted = NA), "rooted must be TRUE, FALSE or NULL")
})

test_that("a multiPhylo with shared tip labels and read.tree output are taken as they come", {
  set.seed(3)
  trees <- labelled_tree_set(6, 9)
  compressed <- ape::.compressTipLabel(trees)
  expect_identical(tree_cluster_keys(greedy_consensus(compressed, rooted = TRUE)),
                   tree_cluster_keys(greedy_consensus(trees, rooted = TRUE)))
  file <- tempfile(fileext = ".nwk")
  ape::write.tree(trees, file)
  expect_identical(tree_cluster_keys(greedy_consensus(ape::read.tree(file), rooted = TRUE)),
                   tree_cluster_keys(greedy_consensus(trees, rooted = TRUE)))
})

test_that("the local consensus refuses more than 20 tips before the routine runs", {
  trees <- list(ape::rtree(21))
  expect_error(local_consensus(trees), "at most 20 tips, not 21")
  expect_error(local_consensus(trees, min_nodes = NA), "min_nodes must be TRUE or FALSE")
})

test_that("a tree file's name stands for its trees", {
  trees <- ape::read.tree(text = c("((a,b),(c,(d,e)));", "((b,a),(e,(c,d)));",
                                   "((a,c),(b,(d,e)));"))
  file <- tempfile(fileext = ".nwk")
  ape::write.tree(trees, file)
  expect_identical(ape::write.tree(greedy_consensus(file)),
                   ape::write.tree(greedy_consensus(trees)))
  expect_identical(ape::write.tree(transfer_consensus(file)),
                   ape::write.tree(transfer_consensus(trees)))
})
