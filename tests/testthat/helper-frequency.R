# The frequency difference consensus written from its definition, and the
# random tree sets it is checked on.

# Keys of the clusters C of the input trees whose frequency (trees holding
# C) beats that of every input cluster incompatible with C.
reference_frequency_difference <- function(edges, nTip) {
  per_tree <- lapply(edges, nontrivial_clusters_any_order, nTip = nTip)
  all <- unlist(per_tree)
  if (!length(all)) return(character(0))
  freq <- table(all)
  keys <- names(freq)
  freq <- as.vector(freq)
  members <- tip_membership_rows(keys, nTip)
  clash <- !pairwise_compatibility(members, members)
  keep <- vapply(seq_along(keys), function(i) all(freq[i] > freq[clash[i, ]]), TRUE)
  sort(keys[keep])
}

# Sorted keys of the clusters of 2 to nTip - 1 tips of an edge matrix whose
# rows may come in any order: each tip joins the cluster of every ancestor.
nontrivial_clusters_any_order <- function(edge, nTip) {
  par <- integer(max(edge))
  par[edge[, 2]] <- edge[, 1]
  tips <- vector("list", length(par))
  for (t in seq_len(nTip)) {
    v <- par[t]
    while (v > 0) {
      tips[[v]] <- c(tips[[v]], t)
      v <- par[v]
    }
  }
  sizes <- lengths(tips)
  keep <- sizes >= 2 & sizes < nTip
  sort(unique(vapply(tips[keep], cluster_key, "")))
}

# Puts a single-child node above `count` random non-root nodes; the new row
# follows the row it splits, so rows stay in preorder.
with_single_child_nodes <- function(edge, count) {
  for (i in seq_len(count)) {
    r <- sample.int(nrow(edge), 1)
    q <- max(edge) + 1L
    below <- c(q, edge[r, 2])
    edge[r, 2] <- q
    edge <- rbind(edge[seq_len(r), , drop = FALSE], below,
                  edge[-seq_len(r), , drop = FALSE])
  }
  unname(edge)
}

# 2 to 30 rearranged copies of one to three base trees, with
# multifurcations, a few single-child nodes and rows in any order (or, with
# preorder = TRUE, in a preorder with children in random order).
random_frequency_set <- function(nTip, preorder = FALSE) {
  nTrees <- sample(2:30, 1)
  bases <- sample(3, 1)
  groups <- split(seq_len(nTrees), sample(bases, nTrees, replace = TRUE))
  trees <- unlist(lapply(groups, function(g) {
    rearranged_trees(nTip, length(g), moves = sample(1:3, 1),
                     collapse = runif(1, 0, 0.4))
  }), recursive = FALSE)
  lapply(unname(trees[sample.int(length(trees))]), function(edge) {
    if (runif(1) < 0.3) edge <- with_single_child_nodes(edge, sample(3, 1))
    if (runif(1) < 0.5) edge <- shuffled_rows(edge, preorder = preorder)
    edge
  })
}
