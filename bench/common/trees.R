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
