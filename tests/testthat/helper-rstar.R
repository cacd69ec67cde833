# The R* consensus written from its definition, and tree sets for it.

rstar <- function(trees, nTip) call_palvetra("rStarConsensus", trees, nTip)

# resolves[x, y, z]: the tree has a cluster holding x and y but not z, that
# is, it resolves the triplet {x, y, z} as xy|z.
triplet_resolutions <- function(edge, nTip) {
  resolves <- array(FALSE, c(nTip, nTip, nTip))
  for (tips in edge_clusters(edge, nTip)) {
    rest <- setdiff(seq_len(nTip), tips)
    if (length(tips) >= 2 && length(rest)) resolves[tips, tips, rest] <- TRUE
  }
  resolves
}

# Keys of every tip set C of 2 to nTip - 1 tips such that for all x, y in C
# and z outside C, more trees resolve {x, y, z} as xy|z than as xz|y and
# than as yz|x. Enumerates all subsets, so nTip stays small.
reference_rstar <- function(edges, nTip) {
  votes <- Reduce(`+`, lapply(edges, triplet_resolutions, nTip = nTip),
                  array(0L, c(nTip, nTip, nTip)))
  majority <- votes > aperm(votes, c(1, 3, 2)) & votes > aperm(votes, c(3, 1, 2))
  for (x in seq_len(nTip)) majority[x, x, ] <- TRUE  # x = y says nothing
  keys <- character(0)
  for (mask in seq_len(2^nTip - 2)) {
    inside <- which(bitwAnd(mask, 2^(seq_len(nTip) - 1)) > 0)
    if (length(inside) < 2 || length(inside) == nTip) next
    if (all(majority[inside, inside, -inside])) keys <- c(keys, cluster_key(inside))
  }
  sort(keys)
}

# k trees on nTip tips: rearranged copies of one to three base trees with
# collapsed edges, in shuffled order.
rstar_tree_set <- function(nTip, k) {
  bases <- min(k, sample(3, 1))
  sizes <- tabulate(sample(bases, k, replace = TRUE), bases)
  sets <- lapply(sizes[sizes > 0], function(size) {
    rearranged_trees(nTip, size, moves = sample(0:3, 1), collapse = runif(1, 0, 0.4))
  })
  trees <- do.call(c, sets)
  trees[sample.int(length(trees))]
}

