# The one gate every exported function passes its trees through: malformed
# ape objects end in an error naming the function, never in a crash, an
# R-internal message or a silently wrong answer.

gate_tree <- function() {
  ape::read.tree(text = "((a:1,b:2):1,(c:1,(d:2,e:1):3):2);")
}

# The second tree of the pair, broken one way.
broken <- function(change) {
  tree <- gate_tree()
  change(tree)
}

with_edge <- function(edge) function(tree) {
  tree$edge <- edge
  tree
}

gate_functions <- list(
  greedy_consensus = greedy_consensus,
  loose_consensus = loose_consensus,
  majority_plus_consensus = majority_plus_consensus,
  frequency_difference_consensus = frequency_difference_consensus,
  adams_consensus = adams_consensus,
  rstar_consensus = rstar_consensus,
  local_consensus = local_consensus,
  quartet_consensus = quartet_consensus,
  transfer_consensus = transfer_consensus,
  bhv_distance = function(trees) bhv_distance(trees),
  bhv_mean = function(trees) suppressWarnings(bhv_mean(trees, max_iter = 20L)),
  split_frequencies = split_frequencies,
  # each tree a run
  asdsf = function(trees) asdsf(lapply(seq_along(trees), function(i)
    structure(list(trees[[i]]), class = "multiPhylo"))),
  majority_consensus = majority_consensus,
  annotate_tree = function(trees) annotate_tree(gate_tree(), trees),
  mcc_tree = mcc_tree,
  transfer_support = function(trees) transfer_support(gate_tree(), trees),
  split_support = function(trees) split_support(gate_tree(), trees)
)

# Each way of breaking a tree, with the words its error must hold.
gate_cases <- function() {
  e <- gate_tree()$edge  # 6 7 / 7 1 / 7 2 / 6 8 / 8 3 / 8 9 / 9 4 / 9 5
  list(
    list(with_edge(`[<-`(e, 2, 2, .Machine$integer.max)), "node number 2147483647"),
    list(function(tree) { tree$edge <- e[-3, ]; tree$edge.length <- tree$edge.length[-3]; tree },
         "its edge matrix has 4 tips but it has 5 tip labels"),
    list(with_edge(`[<-`(e, 1, 1, 1L)), "tree 2: "),
    list(with_edge(`[<-`(e, e > 5, e[e > 5] + 10L)), "node number 19 is too large"),
    list(with_edge(`[<-`(e, 2, 1, NA)), "missing node number in row 2"),
    list(with_edge(`[<-`(e, 3, 2, -2L)), "node number -2 in row 3 is not positive"),
    list(with_edge(`storage.mode<-`(e, "character")), "its edge matrix is not numeric but character"),
    list(with_edge(as.vector(e)), "its edge element is not a matrix"),
    list(with_edge(e[0, ]), "its edge matrix has no rows"),
    list(with_edge(e + 0.5), "node number 6.5 in row 1 is not a whole number"),
    list(with_edge(cbind(e, 1L)), "its edge matrix has 3 columns, expected 2"),
    list(with_edge(NULL), "tree 2 has no edge matrix"),
    list(function(tree) `[<-`(tree, "tip.label", list(NULL)), "tree 2 has no tip labels"),
    list(function(tree) { tree$tip.label[3] <- NA; tree }, "tree 2: tip label 3 is NA"),
    list(function(tree) { tree$tip.label <- 1:5; tree },
         "its tip labels are not character strings but integer"),
    list(function(tree) tree$tip.label[-5], "tree 2 is not a phylo object"),
    list(function(tree) { tree$tip.label <- tree$tip.label[-5]; tree },
         "its edge matrix has 5 tips but it has 4 tip labels"),
    list(function(tree) { tree$tip.label[2] <- "a"; tree },
         "tree 2 has the tip label \"a\" more than once"),
    list(function(tree) { tree$tip.label[2] <- "z"; tree },
         "tree 2 lacks the tip label \"b\" of tree 1")
  )
}

test_that("malformed trees end in an error that names the function and the tree", {
  for (case in gate_cases()) {
    trees <- list(gate_tree(), broken(case[[1]]))
    for (name in names(gate_functions)) {
      expect_error(gate_functions[[name]](trees), paste0("^", name, ": "),
                   label = paste(name, case[[2]]))
      expect_error(gate_functions[[name]](trees), case[[2]], fixed = TRUE,
                   label = paste(name, case[[2]]))
    }
  }
})

test_that("a malformed reference tree ends in an error that names the function", {
  for (case in gate_cases()) {
    words <- sub("of tree 1", "of the trees", sub("tree 2", "the reference tree", case[[2]]))
    for (name in c("transfer_support", "split_support")) {
      f <- get(name)
      expect_error(f(broken(case[[1]]), list(gate_tree(), gate_tree())),
                   paste0("^", name, ": "), label = paste(name, words))
      expect_error(f(broken(case[[1]]), list(gate_tree(), gate_tree())), words, fixed = TRUE,
                   label = paste(name, words))
    }
  }
})

test_that("trees that are sound under odd numbering give the same answers", {
  good <- list(gate_tree(), gate_tree())
  e <- gate_tree()$edge
  renumbered <- broken(with_edge(`[<-`(e, e == 9L, 11L)))  # a gap in the numbers
  postorder <- ape::reorder.phylo(gate_tree(), "postorder")
  for (name in names(gate_functions)) {
    f <- gate_functions[[name]]
    expect_identical(f(list(gate_tree(), renumbered)), f(good), label = name)
    expect_identical(f(list(gate_tree(), postorder)), f(good), label = name)
  }
})

test_that("a multiPhylo's shared labels must fit its trees", {
  trees <- ape::.compressTipLabel(c(gate_tree(), gate_tree()))
  longer <- `attr<-`(trees, "TipLabel", c(attr(trees, "TipLabel"), "f"))
  shorter <- `attr<-`(trees, "TipLabel", attr(trees, "TipLabel")[-5])
  for (name in names(gate_functions)) {
    f <- gate_functions[[name]]
    expect_identical(f(trees), f(list(gate_tree(), gate_tree())), label = name)
    expect_error(f(longer), paste0(name, ": tree 1: its edge matrix has 5 tips but it has 6 tip labels"),
                 fixed = TRUE)
    expect_error(f(shorter), paste0(name, ": tree 1: its edge matrix has 5 tips but it has 4 tip labels"),
                 fixed = TRUE)
  }
})

test_that("everyday mistakes get a clear error from the function called", {
  x <- gate_tree()
  for (threads in list(Inf, 2^31, -1, 1.5, NA, "2"))
    expect_error(transfer_consensus(c(x, x), threads = threads),
                 "transfer_consensus: threads must be a whole number of 0 or more and at most 1024",
                 fixed = TRUE)
  for (bad in list(NA_real_, NaN, Inf, -1, c(1, 2), "1")) {
    y <- x
    y$root.edge <- bad
    expect_error(bhv_distance(x, y, rooted = TRUE), "bhv_distance: tree 2: its root edge is",
                 fixed = TRUE)
  }
  expect_error(greedy_consensus(x), "greedy_consensus: give at least one tree", fixed = TRUE)
  expect_error(greedy_consensus(list()), "greedy_consensus: give at least one tree", fixed = TRUE)
  expect_error(greedy_consensus(tempfile()), "greedy_consensus: ", fixed = TRUE)
  # deep errors carry the exported function's name, not the routine's
  expect_error(rstar_consensus(rep(list(ape::rtree(3500)), 50)),
               "rstar_consensus: the k per-tree LCA-depth matrices would need", fixed = TRUE)
  expect_warning(greedy_consensus(c(ape::unroot(x), x), rooted = TRUE),
                 "greedy_consensus: rooted = TRUE, but tree 1 is unrooted", fixed = TRUE)
})

test_that("tree space reads lengths and labels exactly", {
  x <- gate_tree()
  y <- ape::read.tree(text = "((a:1,c:2):1,(b:1,(d:2,e:1):3):2);")
  # a tip too many for the labels: not a tree dropped silently
  short <- y
  short$tip.label <- short$tip.label[-5]
  expect_error(bhv_distance(x, short), "bhv_distance: tree 2: its edge matrix has 5 tips",
               fixed = TRUE)
  # Latin-1 labels (as read_trees returns them from a Latin-1 file) match
  # their UTF-8 twins and sort the same way
  utf8 <- x
  utf8$tip.label <- enc2utf8(c("\u00e9a", "b", "c", "d", "\u00fc"))
  latin <- y
  latin$tip.label <- iconv(c("\u00e9a", "c", "b", "d", "\u00fc"), "UTF-8", "latin1")
  expect_identical(Encoding(latin$tip.label[1]), "latin1")
  plain <- function(tr) { tr$tip.label <- c("ea", "b", "c", "d", "u")[match(enc2utf8(tr$tip.label), utf8$tip.label)]; tr }
  expect_equal(bhv_distance(utf8, latin), bhv_distance(plain(utf8), plain(latin)))
  d <- bhv_distance(utf8, latin)
  expect_equal(as.vector(bhv_distance(list(latin, utf8, latin))), c(d, 0, d))
  expect_s3_class(bhv_mean(list(latin, latin)), "phylo")
})

test_that("a future plan of two or three trees gives the threads' dist", {
  skip_if_not_installed("future.apply")
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  set.seed(5)
  for (m in 2:3) {
    trees <- ape::rmtree(m, 6)
    expect_identical(as.vector(bhv_distance(trees, parallel = "future")),
                     as.vector(bhv_distance(trees)))
  }
})

test_that("with only Palvetra attached, ape's multiPhylo methods work on what it returns", {
  file <- tempfile(fileext = ".nwk")
  writeLines(c("((a,b),(c,d));", "((a,c),(b,d));"), file)
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(Palvetra)",
    sprintf("x <- read_trees('%s')", file),
    "stopifnot(identical(x[[1]]$tip.label, c('a', 'b', 'c', 'd')))",
    "stopifnot(inherits(x[1:2], 'multiPhylo'), length(c(x, x)) == 4L)",
    "out <- capture.output(print(x))",
    "stopifnot(length(out) < 5)",
    "stopifnot(identical(greedy_consensus(x[1:2])$tip.label, c('a', 'b', 'c', 'd')))",
    "cat('ok')"), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script), stdout = TRUE,
                 stderr = TRUE, env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
  expect_identical(tail(out, 1), "ok")
})
