# Tree sets for the benchmarks, as ape objects whose tips carry the labels
# "t1".."tn" in tip-number order, edges in preorder, as the native routines
# read them.

canonical_tips <- function(tree, nTip) {
  tree <- ape::reorder.phylo(tree, "cladewise")
  number <- match(tree$tip.label, paste0("t", seq_len(nTip)))
  tips <- tree$edge[, 2] <= nTip
  tree$edge[tips, 2] <- number[tree$edge[tips, 2]]
  tree$tip.label <- paste0("t", seq_len(nTip))
  storage.mode(tree$edge) <- "integer"
  tree
}

# Copies of one random base tree, each a few NNIs away from it.
nni_set <- function(nTrees, nTip, moves = 1:5) {
  base <- ape::rtree(nTip, tip.label = paste0("t", seq_len(nTip)))
  trees <- lapply(seq_len(nTrees), function(i) {
    phangorn::rNNI(base, moves = if (length(moves) > 1) sample(moves, 1) else moves)
  })
  structure(lapply(trees, canonical_tips, nTip = nTip), class = "multiPhylo")
}

random_set <- function(nTrees, nTip) {
  trees <- lapply(seq_len(nTrees), function(i) ape::rtree(nTip, tip.label = paste0("t", seq_len(nTip))))
  structure(lapply(trees, canonical_tips, nTip = nTip), class = "multiPhylo")
}

edge_list <- function(trees) lapply(trees, `[[`, "edge")

# Random edge lengths on every edge.
with_lengths <- function(tree) {
  tree$edge.length <- runif(nrow(tree$edge), 0.05, 1)
  tree
}

# The tree-space sets: copies of one 100-tip tree a few subtree moves apart,
# rooted on t1, and random trees of 100 and `bigTips` tips.
bhv_sets <- function(nTrees, bigTips) {
  base <- ape::unroot(ape::rtree(100))
  sets <- list(
    "rearranged 100 tips" = lapply(seq_len(nTrees), function(i) {
      tree <- phangorn::rSPR(base, moves = sample(1:5, 1))
      with_lengths(ape::root(tree, outgroup = "t1", resolve.root = TRUE))
    }),
    "random 100 tips" = lapply(seq_len(nTrees), function(i) ape::rtree(100)),
    big = lapply(seq_len(nTrees), function(i) ape::rtree(bigTips)))
  names(sets)[3] <- sprintf("random %d tips", bigTips)
  sets
}
