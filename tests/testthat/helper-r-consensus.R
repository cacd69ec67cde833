# Fixtures and references for the exported consensus functions, written from
# the definitions with ape's own tools.

# Bootstrap-like labelled trees: copies of one random tree with a few tip
# labels swapped and short inner edges collapsed, each tree numbering its
# tips in its own random order, some in postorder.
labelled_tree_set <- function(n_tree, n_tip, swaps = 2, collapse = 0.15) {
  base <- ape::rtree(n_tip)
  trees <- lapply(seq_len(n_tree), function(i) {
    tr <- base
    for (k in seq_len(swaps)) {
      pair <- sample(n_tip, 2)
      tr$tip.label[pair] <- tr$tip.label[rev(pair)]
    }
    tr$edge.length <- runif(nrow(tr$edge))
    # the root stays bifurcating, so that the trees are rooted as ape sees it
    tr$edge.length[tr$edge[, 1L] == n_tip + 1L] <- 1
    tr <- ape::di2multi(tr, tol = collapse)
    tr$edge.length <- NULL
    shuffle_tip_numbers(tr, if (runif(1) < 0.3) "postorder" else "cladewise")
  })
  class(trees) <- "multiPhylo"
  trees
}

# The same tree with its tips numbered in a random order.
shuffle_tip_numbers <- function(tree, order = "cladewise") {
  n <- length(tree$tip.label)
  perm <- sample(n)
  edge <- tree$edge
  tip <- edge <= n
  edge[tip] <- perm[edge[tip]]
  labels <- character(n)
  labels[perm] <- tree$tip.label
  tree$edge <- edge
  tree$tip.label <- labels
  attr(tree, "order") <- NULL
  ape::reorder.phylo(tree, order)
}

label_key <- function(labels) paste(sort(labels), collapse = " ")

# Keys of the clusters of a tree: the labels below each inner node but the
# root.
tree_cluster_keys <- function(tree) {
  part <- ape::prop.part(ape::collapse.singles(tree))
  labels <- attr(part, "labels")
  sort(unique(vapply(unclass(part)[-1L], function(x) label_key(labels[x]), "")))
}

# Keys of the non-trivial splits of a tree, each written as its side without
# the label `away`.
tree_split_keys <- function(tree, away) {
  part <- ape::prop.part(ape::collapse.singles(tree))
  labels <- attr(part, "labels")
  keys <- vapply(unclass(part)[-1L], function(x) {
    side <- labels[x]
    if (away %in% side) side <- setdiff(labels, side)
    if (length(side) < 2L || length(side) > length(labels) - 2L) return(NA_character_)
    label_key(side)
  }, "")
  sort(unique(keys[!is.na(keys)]))
}

# Cluster keys as the keys of the non-trivial splits they make, each split
# written as its side without labels[1].
cluster_keys_as_splits <- function(keys, labels) {
  sides <- lapply(strsplit(keys, " "), function(side) {
    if (labels[1L] %in% side) setdiff(labels, side) else side
  })
  size <- lengths(sides)
  sort(unique(vapply(sides[size > 1L & size < length(labels) - 1L], label_key, "")))
}

# Support of each cluster key: the share of the trees holding it.
cluster_share <- function(keys, trees, splits = FALSE, away = NULL) {
  held <- lapply(trees, if (splits) function(t) tree_split_keys(t, away) else tree_cluster_keys)
  vapply(keys, function(k) mean(vapply(held, function(h) k %in% h, NA)), 0)
}

# Cluster keys of a result tree with the support of each, by key.
result_support <- function(tree, splits = FALSE, away = NULL) {
  n <- length(tree$tip.label)
  inner <- n + seq_len(tree$Nnode)
  part <- ape::prop.part(tree)
  labels <- attr(part, "labels")
  keys <- vapply(unclass(part), function(x) {
    side <- labels[x]
    if (splits && away %in% side) side <- setdiff(labels, side)
    label_key(side)
  }, "")
  # prop.part lists the nodes in number order, the root first.
  support <- tree$node.label[seq_along(keys)]
  names(support) <- keys
  support[-1L]
}

# Edge matrices in the first tree's label order, as the routines read them.
labelled_edges <- function(trees, labels, rooted = TRUE) {
  lapply(trees, function(tr) {
    tr <- ape::collapse.singles(tr)
    if (!rooted) tr <- ape::root(ape::unroot(tr), labels[1L], resolve.root = FALSE)
    tr <- ape::reorder.phylo(tr, "cladewise")
    edge <- tr$edge
    tip <- edge <= length(labels)
    edge[tip] <- match(tr$tip.label, labels)[edge[tip]]
    edge
  })
}

# Cluster keys of a routine's Newick text of tip numbers, in labels.
newick_label_keys <- function(text, labels) {
  if (!grepl("(", text, fixed = TRUE)) return(character(0))
  keys <- newick_clusters(text)
  sort(vapply(keys, function(k) label_key(labels[key_tips(k)]), "",
              USE.NAMES = FALSE))
}

# Split matrices of the trees, each non-trivial split of a tree once (a
# two-child root holds one split twice), built bit by bit.
labelled_split_lists <- function(trees, labels) {
  n <- length(labels)
  lapply(trees, function(tr) {
    keys <- tree_split_keys(tr, labels[1L])
    rows <- lapply(keys, function(k) {
      bits <- logical(8 * ceiling(n / 8))
      bits[match(strsplit(k, " ")[[1]], labels)] <- TRUE
      packBits(bits, "raw")
    })
    if (!length(rows)) return(matrix(raw(0), 0, ceiling(n / 8)))
    do.call(rbind, rows)
  })
}

# Split keys (side without labels[1]) of the rows a selection flags.
selection_label_keys <- function(selection, labels) {
  chosen <- selection$raw_splits[selection$included, , drop = FALSE]
  n <- length(labels)
  keys <- apply(chosen, 1, function(row) {
    side <- labels[as.logical(rawToBits(row))[seq_len(n)]]
    if (labels[1L] %in% side) side <- setdiff(labels, side)
    label_key(side)
  })
  sort(unique(as.character(keys)))
}

expect_valid_phylo <- function(tree) {
  report <- capture.output(ape::checkValidPhylo(tree))
  expect_false(any(grepl("MODERATE|FATAL", report)), info = paste(report, collapse = "\n"))
  expect_s3_class(tree, "phylo")
}
