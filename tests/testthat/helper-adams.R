# The Adams consensus written from Adams' definition: the children of the
# root are the non-empty intersections of the trees' root partitions, and
# each such block is resolved the same way with every tree restricted to it.

adams <- function(trees, nTip) call_palvetra("adamsConsensusCpp", trees, nTip)

# Children lists and tip sets of every node of an edge matrix (rows in
# preorder).
adams_reference_tree <- function(edge, nTip) {
  nNode <- max(edge)
  below <- vector("list", nNode)
  for (t in seq_len(nTip)) below[[t]] <- t
  for (r in rev(seq_len(nrow(edge)))) {
    below[[edge[r, 1]]] <- c(below[[edge[r, 1]]], below[[edge[r, 2]]])
  }
  list(kids = split(edge[, 2], factor(edge[, 1], levels = seq_len(nNode))),
       below = below, root = edge[1, 1])
}

# For each tip of block: the child of the tree's last common ancestor of
# block that holds it, i.e. the root partition of the tree restricted to it.
restricted_root_partition <- function(tree, block) {
  v <- tree$root
  repeat {
    holder <- Filter(function(c) all(block %in% tree$below[[c]]), tree$kids[[v]])
    if (!length(holder)) break
    v <- holder[[1]]
  }
  part <- integer(length(block))
  for (c in tree$kids[[v]]) part[block %in% tree$below[[c]]] <- c
  part
}

# Keys of the clusters (inner nodes except the root) of the Adams consensus.
reference_adams <- function(edges, nTip) {
  trees <- lapply(edges, adams_reference_tree, nTip = nTip)
  clusters <- character(0)
  pending <- list(seq_len(nTip))
  while (length(pending)) {
    block <- pending[[1]]
    pending <- pending[-1]
    parts <- lapply(trees, restricted_root_partition, block = block)
    for (sub in split(block, do.call(paste, c(parts, sep = ":")))) {
      if (length(sub) >= 2) {
        clusters <- c(clusters, cluster_key(sub))
        pending <- c(pending, list(sub))
      }
    }
  }
  sort(unique(clusters))
}

# nTrees trees from a few base trees, each rearranged and partly collapsed,
# in shuffled order and with children in random order; sometimes an
# independent random tree joins them.
adams_tree_set <- function(nTip, nTrees) {
  bases <- sample(3, 1)
  share <- tabulate(sample(bases, nTrees, replace = TRUE), bases)
  trees <- unlist(lapply(share[share > 0], function(m) {
    rearranged_trees(nTip, m, moves = sample(1:4, 1), collapse = runif(1, 0, 0.4))
  }), recursive = FALSE)
  if (runif(1) < 0.2) trees[[sample(nTrees, 1)]] <- random_tree(nTip)
  lapply(trees[sample(nTrees)], shuffle_children, nTip = nTip)
}

# The same tree with every node's children in random order (rows in
# preorder again).
shuffle_children <- function(edge, nTip) {
  kids <- split(edge[, 2], factor(edge[, 1], levels = seq_len(max(edge))))
  write <- function(v) {
    k <- kids[[v]]
    if (!length(k)) return(as.character(v))
    k <- k[sample.int(length(k))]
    paste0("(", paste(vapply(k, write, ""), collapse = ","), ")")
  }
  edge_from_newick(write(edge[1, 1]), nTip)
}
