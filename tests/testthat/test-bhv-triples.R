# ape trees to BHV triples natively: the same bits as the vectorised R walk,
# on every shape an edge matrix can take, and clear errors on edge matrices
# that are not trees.
phylo_triples <- function(trees, rank, rooted) {
  rootEdge <- if (rooted) vapply(trees, function(tr) if (is.null(tr$root.edge)) 0 else tr$root.edge, 0)
              else numeric(0)
  call_palvetra("cpp_bhv_phylo_triples", lapply(trees, `[[`, "edge"),
                lapply(trees, `[[`, "edge.length"), rank, rooted, rootEdge)
}

# Edge `row` cut in two by a new node numbered after all others: a chain of
# single-child nodes (or, on a root edge, a root with a single child).
with_single_child <- function(tree, row) {
  new <- max(tree$edge) + 1L
  len <- tree$edge.length[row]
  tree$edge <- rbind(tree$edge, c(new, tree$edge[row, 2]))
  tree$edge[row, 2] <- new
  storage.mode(tree$edge) <- "integer"
  tree$edge.length <- c(tree$edge.length, len / 3)
  tree$edge.length[row] <- len * 2 / 3
  tree
}

# A root above the old one, joined by a single edge.
with_single_child_root <- function(tree, len = 0.7) {
  new <- max(tree$edge) + 1L
  tree$edge <- rbind(c(new, length(tree$tip.label) + 1L), tree$edge)
  storage.mode(tree$edge) <- "integer"
  tree$edge.length <- c(len, tree$edge.length)
  tree
}

shaped_tree <- function(n, shape) {
  tree <- random_phylo(n, zero = 0.2, rooted = shape != "unrooted" || n < 3)
  tree$tip.label <- paste0("t", seq_len(n))
  switch(shape,
    unrooted = tree,
    rooted = { tree$root.edge <- runif(1); tree },
    polytomy = ape::di2multi(tree, tol = 0.3),
    chain = with_single_child(with_single_child(with_single_child(tree, 1L), 1L),
                              sample(nrow(tree$edge), 1)),
    pendant_chain = {
      tips <- which(tree$edge[, 2] <= n)
      with_single_child(with_single_child(tree, tips[1]), tips[1])
    },
    single_root = with_single_child_root(tree),
    postorder = ape::reorder.phylo(tree, "postorder"),
    shuffled = { o <- sample(nrow(tree$edge)); tree$edge <- tree$edge[o, ];
                 tree$edge.length <- tree$edge.length[o]; tree },
    double = { storage.mode(tree$edge) <- "double"; tree })
}

test_that("native triples are those of the vectorised R walk, bit for bit", {
  set.seed(71)
  shapes <- c("unrooted", "rooted", "polytomy", "chain", "pendant_chain", "single_root",
              "postorder", "shuffled", "double")
  for (n in c(2L, 3L, 4L, 7L, 40L, 130L)) {
    trees <- lapply(rep(shapes, 2), function(s) shaped_tree(n, s))
    rank <- sample(n)
    for (rooted in c(FALSE, TRUE)) {
      expect_identical(phylo_triples(trees, rank, rooted), reference_triples(trees, rank, rooted),
                       label = paste(n, "tips, rooted", rooted))
    }
  }
  # the R layer: renumbered labels and trees with no edges inside
  x <- ape::read.tree(text = "((a:1,(b:2)x:3):1,((c:1,d:1):0.5):0.5);")
  y <- ape::read.tree(text = "((d:1,(c:2,b:1):3):1,a:2);")
  labels <- x$tip.label
  tip <- y$edge <= 4L
  y$edge[tip] <- match(y$tip.label, labels)[y$edge[tip]]
  y$tip.label <- labels
  rank <- order(order(labels, method = "radix"))
  for (rooted in c(FALSE, TRUE)) {
    got <- Palvetra:::bhv_read(list(x, y), "test", rooted)
    expect_identical(got$labels, sort(labels, method = "radix"))
    expect_identical(got[c("membership", "lengths", "leaf")],
                     reference_triples(list(x, y), rank, rooted))
  }
})

test_that("edge matrices that are not trees are rejected, naming tree and row", {
  good <- ape::read.tree(text = "((a:1,b:1):1,(c:1,d:1):1);")
  edge_case <- function(edge) { tr <- good; tr$edge <- edge; tr$edge.length <- rep(1, max(1, NROW(edge))); tr }
  e <- good$edge  # 5 6 / 6 1 / 6 2 / 5 7 / 7 3 / 7 4
  cases <- list(
    list(edge_case(`[<-`(e, 2, 1, NA)), "missing node number in row 2"),
    list(edge_case(`[<-`(e, 3, 2, 0L)), "node number 0 in row 3 is not positive"),
    list(edge_case(`storage.mode<-`(`[<-`(e, 3, 2, 2.5), "double")),
         "node number 2.5 in row 3 is not a whole number"),
    list(edge_case(`[<-`(e, 4, 1, 1L)), "tip 1 has children (row 4)"),
    list(edge_case(`[<-`(e, 3, 2, 1L)), "node 1 is the child of row 2 and row 3"),
    list(edge_case(e[-5, ]), "tip 3 is not the child of any row"),
    list(edge_case(`[<-`(e, 4, 1, 8L)), "tip 3 is not reached from the root 5"),
    list(edge_case(rbind(`[<-`(e, 2, 1, 8L), c(8L, 9L), c(9L, 8L))),
         "tip 1 is not reached from the root 5"),
    list(edge_case(rbind(e, c(6L, 5L))), "every node is the child of a row: the edges form a cycle"),
    list(edge_case(e[, 1, drop = FALSE]), "its edge matrix has 1 columns, expected 2"),
    list(edge_case(as.vector(e)), "its edge element is not a matrix")
  )
  for (case in cases) {
    expect_error(phylo_triples(list(good, case[[1]]), 1:4, FALSE),
                 paste("cpp_bhv_phylo_triples: tree 2:", case[[2]]), fixed = TRUE)
  }
  expect_error(phylo_triples(list(good), c(1L, 1L, 2L, 3L), FALSE),
               "cpp_bhv_phylo_triples: rank must hold each of 1..4 once", fixed = TRUE)
  expect_error(phylo_triples(list(good), 1L, FALSE),
               "cpp_bhv_phylo_triples: the trees need at least two tips", fixed = TRUE)
  expect_error(bhv_distance(good, cases[[5]][[1]]),
               "bhv_distance: tree 2: node 1 is the child of row 2 and row 3", fixed = TRUE)
})

test_that("randomly broken edge matrices give a tree's triple or a clear error", {
  set.seed(72)
  for (i in 1:300) {
    tree <- shaped_tree(sample(3:9, 1), sample(c("unrooted", "chain", "shuffled"), 1))
    e <- tree$edge
    k <- sample(length(e), sample(1:3, 1))
    e[k] <- sample(c(0L, seq_len(max(e) + 2L)), length(k), replace = TRUE)
    tree$edge <- e
    n <- length(tree$tip.label)
    got <- tryCatch(phylo_triples(list(tree), seq_len(n), i %% 2 == 0),
                    error = function(err) conditionMessage(err))
    if (is.character(got)) {
      expect_match(got, "^cpp_bhv_phylo_triples: tree 1: ", label = paste("case", i))
    } else {
      expect_identical(got, reference_triples(list(tree), seq_len(n), i %% 2 == 0),
                       label = paste("case", i))
    }
  }
})
