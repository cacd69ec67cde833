# Split lists for the split-selection methods, and trees from chosen splits.
#
# A split list holds one raw matrix per tree, one row per split, tips packed
# eight to a byte, least significant bit first (byte b, bit k = tip 8b+k+1):
#
#   byte:    0                 1
#   bit:     0 1 2 ... 7       0 1 ...
#   tip:     1 2 3 ... 8       9 10 ...

# The raw split matrix of one tree (edge matrix in preorder, tips 1..n): the
# tip set below each inner node except the root, without the trivial ones
# and without the second child of a two-child root (the same split again).
tree_split_matrix <- function(edge, n) {
  nb <- (n + 7L) %/% 8L
  below <- ape::prop.part(structure(
    list(edge = edge, tip.label = as.character(seq_len(n)),
         Nnode = max(edge) - n), class = "phylo"), check.labels = FALSE)
  below <- unclass(below)[-1L]
  size <- lengths(below)
  root_inner <- edge[edge[, 1L] == n + 1L, 2L]
  keep <- size > 1L & size < n - 1L
  if (length(root_inner) == 2L && all(root_inner > n))
    keep[root_inner[2L] - n - 1L] <- FALSE
  below <- below[keep]
  k <- length(below)
  bits <- matrix(FALSE, nb * 8L, k)
  bits[cbind(unlist(below), rep(seq_len(k), lengths(below)))] <- TRUE
  matrix(packBits(bits, "raw"), ncol = nb, byrow = TRUE)
}

split_lists <- function(input) {
  lapply(input$edges, tree_split_matrix, n = input$n)
}

# The tree holding the given splits (rows of a raw matrix, none of them
# holding tip 1, all compatible): each split's side is a cluster below a
# root next to tip 1. Each cluster hangs from the smallest cluster holding
# it, each tip from the smallest cluster holding it, else from the root.
splits_phylo <- function(raw_splits, labels) {
  n <- length(labels)
  k <- nrow(raw_splits)
  root <- n + 1L
  if (k == 0L) {
    edge <- cbind(root, seq_len(n))
  } else {
    member <- matrix(as.logical(rawToBits(t(raw_splits))), ncol = k)
    member <- member[seq_len(n), , drop = FALSE]
    size <- colSums(member)
    overlap <- crossprod(member)
    # holds[k, j]: cluster j strictly holds cluster k
    holds <- t(overlap == size[col(overlap)] & size[row(overlap)] > size[col(overlap)])
    node <- root + seq_len(k)
    smallest_holder <- function(inside) {
      cost <- ifelse(inside, rep(size, each = nrow(inside)), Inf)
      pick <- max.col(-cost, ties.method = "first")
      ifelse(rowSums(inside) > 0, node[pick], root)
    }
    edge <- rbind(cbind(smallest_holder(holds), node),
                  cbind(smallest_holder(member), seq_len(n)))
  }
  tree <- structure(list(edge = unname(edge), tip.label = labels,
                         Nnode = k + 1L), class = "phylo")
  tree <- ape::reorder.phylo(tree, "cladewise")
  # Inner nodes numbered in preorder, as ape's reader numbers them.
  edge <- tree$edge
  inner <- edge[edge[, 2L] > n, 2L]
  number <- integer(n + k + 1L)
  number[root] <- root
  number[inner] <- root + seq_along(inner)
  edge[edge > n] <- number[edge[edge > n]]
  storage.mode(edge) <- "integer"
  tree$edge <- edge
  tree
}

# The labelled consensus tree of a selection result list.
selection_result <- function(selection, input) {
  chosen <- selection$raw_splits[selection$included, , drop = FALSE]
  with_support(splits_phylo(chosen, input$labels), input, splits = TRUE)
}
