# The transfer bootstrap expectation and the split support from their
# definitions, by comparing every split of the reference with every split
# of every tree, and the random trees they are checked on.

# Tips below every node of `tree` (rows: node numbers, columns: `labels`).
tbe_tips_below <- function(tree, labels) {
  n <- length(labels)
  tree <- ape::reorder.phylo(tree, "postorder")
  below <- matrix(FALSE, n + tree$Nnode, n)
  below[cbind(seq_len(n), match(tree$tip.label, labels))] <- TRUE
  edge <- tree$edge
  for (r in seq_len(nrow(edge)))
    below[edge[r, 1L], ] <- below[edge[r, 1L], ] | below[edge[r, 2L], ]
  below
}

tbe_root <- function(tree) setdiff(tree$edge[, 1L], tree$edge[, 2L])

# For each inner node of `reference` (NA at the root): `value(A, clusters)`
# of its tips A against the clusters of each tree (one row per node of the
# tree, the tips and the root included), averaged over the trees.
tbe_per_edge <- function(reference, trees, value) {
  labels <- reference$tip.label
  n <- length(labels)
  below <- tbe_tips_below(reference, labels)
  clusters <- lapply(trees, tbe_tips_below, labels = labels)
  vapply(n + seq_len(reference$Nnode), function(v) {
    if (v == tbe_root(reference)) return(NA_real_)
    mean(vapply(clusters, function(cl) value(below[v, ], cl), 0))
  }, 0)
}

# 1 - mean transfer index / (p - 1); NA where the light side p is below 2.
tbe_by_definition <- function(reference, trees) {
  n <- length(reference$tip.label)
  tbe_per_edge(reference, trees, function(a, clusters) {
    p <- min(sum(a), n - sum(a))
    if (p < 2) return(NA_real_)
    moved <- rowSums(sweep(clusters, 2L, a, "!="))
    1 - min(pmin(moved, n - moved)) / (p - 1)
  })
}

# The share of trees with a cluster equal to A or to the tips outside it.
split_support_by_definition <- function(reference, trees) {
  n <- length(reference$tip.label)
  tbe_per_edge(reference, trees, function(a, clusters) {
    moved <- rowSums(sweep(clusters, 2L, a, "!="))
    as.numeric(any(moved == 0L | moved == n))
  })
}

# A random tree on `labels` (in a random tip order), with each inner edge
# contracted with probability `share`.
tbe_random_tree <- function(labels, rooted = FALSE, share = 0) {
  n <- length(labels)
  tree <- ape::rtree(n, rooted = rooted, tip.label = sample(labels))
  inner <- tree$edge[, 2L] > n
  tree$edge.length <- ifelse(inner & runif(nrow(tree$edge)) < share, 0, 1)
  ape::di2multi(tree)
}

# The caterpillar (1,(2,(3,...))) of helper-trees.R as a phylo in preorder,
# its tips labelled `labels`.
tbe_caterpillar <- function(labels) {
  n <- length(labels)
  tree <- structure(list(edge = caterpillar(n), tip.label = labels, Nnode = n - 1L),
                    class = "phylo", order = "cladewise")
  tree
}

# The trees of a line-per-tree fixture ("name newick"), by name.
tbe_named_trees <- function(file) {
  lines <- readLines(file)
  name <- sub(" .*", "", lines)
  trees <- lapply(sub("^[^ ]* ", "", lines), function(text) ape::read.tree(text = text))
  names(trees) <- name
  trees
}

# `tree` after `moves` random nearest-neighbour interchanges: a child of an
# inner node changes places with a sibling of that node.
tbe_nni <- function(tree, moves = 1L) {
  n <- length(tree$tip.label)
  edge <- tree$edge
  for (k in seq_len(moves)) {
    inner <- which(edge[, 2L] > n)
    if (!length(inner)) break
    r <- inner[sample.int(length(inner), 1L)]
    sibling <- which(edge[, 1L] == edge[r, 1L] & seq_len(nrow(edge)) != r)
    below <- which(edge[, 1L] == edge[r, 2L])
    s <- sibling[sample.int(length(sibling), 1L)]
    c <- below[sample.int(length(below), 1L)]
    moved <- edge[s, 2L]
    edge[s, 2L] <- edge[c, 2L]
    edge[c, 2L] <- moved
  }
  tree$edge <- edge
  tree$edge.length <- NULL
  attr(tree, "order") <- NULL
  tree
}
