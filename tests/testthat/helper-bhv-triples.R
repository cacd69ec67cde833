# The vectorised R conversion of phylo trees to BHV triples that the native
# cpp_bhv_phylo_triples replaced: the reference its results must equal bit
# for bit. It walks all trees at once, as one forest.
reference_triples <- function(trees, rank, rooted) {
  # a few thousand tips at a time keep the walk's vectors small
  per <- max(1L, 8192L %/% length(rank))
  if (length(trees) > per) {
    chunks <- lapply(split(seq_along(trees), (seq_along(trees) - 1L) %/% per),
                     function(i) reference_forest_triples(trees[i], rank, rooted))
    return(list(membership = unlist(lapply(chunks, `[[`, "membership"), FALSE, FALSE),
                lengths = unlist(lapply(chunks, `[[`, "lengths"), FALSE, FALSE),
                leaf = unlist(lapply(chunks, `[[`, "leaf"), FALSE, FALSE)))
  }
  reference_forest_triples(trees, rank, rooted)
}

reference_forest_triples <- function(trees, rank, rooted) {
  n <- length(rank)
  m <- length(trees)
  edges <- lapply(trees, `[[`, "edge")
  nNodes <- vapply(edges, max, 0, USE.NAMES = FALSE)
  offset <- c(0, cumsum(nNodes))[seq_len(m)]
  edge <- do.call(rbind, edges)
  shift <- rep(offset, vapply(edges, nrow, 0L, USE.NAMES = FALSE))
  total <- sum(nNodes)
  parent <- integer(total)
  parent[edge[, 2L] + shift] <- as.integer(edge[, 1L] + shift)
  above <- numeric(total)  # the length of the edge into each node
  above[edge[, 2L] + shift] <- unlist(lapply(trees, `[[`, "edge.length"), use.names = FALSE)
  treeOf <- rep.int(seq_len(m), nNodes)
  local <- seq_len(total) - offset[treeOf]
  isRoot <- parent == 0L & local > n

  # Every (inner node, tip below it) pair, walking all tips up at once; the
  # walk ends at the roots, or after as many levels as nodes on a malformed
  # tree.
  from <- rep(offset, each = n) + rep.int(seq_len(n), m)
  tipNode <- from
  at <- parent[from]
  nodes <- tips <- vector("list", max(nNodes))
  for (level in seq_along(nodes)) {
    keep <- at != 0L
    keep[keep] <- !isRoot[at[keep]]
    if (!any(keep)) break
    at <- at[keep]
    from <- from[keep]
    nodes[[level]] <- at
    tips[[level]] <- from
    at <- parent[at]
  }
  node <- unlist(nodes, use.names = FALSE)
  tip <- local[unlist(tips, use.names = FALSE)]  # a tip number of its tree
  column <- rank[tip] + rooted
  size <- tabulate(node, total)  # tips below each node; 0 for tips and roots
  nCol <- n + rooted
  # a cell of the m x nCol table of leaf lengths, stored by row
  cell <- function(tree, column) (tree - 1) * nCol + column

  leaf <- numeric(m * nCol)
  leaf[cell(rep(seq_len(m), each = n), rooted + rep.int(rank, m))] <- above[tipNode]
  rootCell <- cell(seq_len(m), 1)
  if (rooted) {
    rootEdge <- vapply(trees, function(tr) if (is.null(tr$root.edge)) 0 else tr$root.edge, 0,
                       USE.NAMES = FALSE)
    leaf[rootCell] <- leaf[rootCell] + rootEdge
  }
  # a node with one tip below is on that tip's pendant edge
  one <- which(size[node] == 1L)
  leaf <- reference_add_at(leaf, cell(treeOf[node[one]], column[one]), above[node[one]])
  if (rooted) {
    top <- which(size == n)  # above all tips: the root's own pendant edge
    leaf <- reference_add_at(leaf, rootCell[treeOf[top]], above[top])
  } else {
    rest <- size[node] == n - 1L  # the one tip outside is n(n+1)/2 - the others
    if (any(rest)) {
      sums <- rowsum(tip[rest], node[rest])
      at <- as.integer(rownames(sums))
      outside <- n * (n + 1) / 2 - sums[, 1L]
      leaf <- reference_add_at(leaf, cell(treeOf[at], rank[outside]), above[at])
    }
    # a node above all n tips hangs above the whole unrooted tree: no edge
  }

  splitNode <- which(size >= 2L & size <= nCol - 2L)
  splitTree <- treeOf[splitNode]
  nSplits <- tabulate(splitTree, m)
  rowOf <- integer(total)
  rowOf[splitNode] <- seq_along(splitNode) - (cumsum(nSplits) - nSplits)[splitTree]
  # the membership entries set to 1, grouped by tree
  inSplit <- rowOf[node] > 0L
  at <- node[inSplit]
  entryTree <- treeOf[at]
  entry <- rowOf[at] + (column[inSplit] - 1) * nSplits[entryTree]
  entry <- entry[order(entryTree, method = "radix")]
  nEntries <- tabulate(entryTree, m)
  firstEntry <- cumsum(nEntries) - nEntries
  splitLength <- above[splitNode]
  firstSplit <- cumsum(nSplits) - nSplits
  leafTable <- matrix(leaf, m, nCol, byrow = TRUE)
  list(membership = lapply(seq_len(m), function(k) {
         membership <- matrix(as.raw(0L), nSplits[k], nCol)
         membership[entry[firstEntry[k] + seq_len(nEntries[k])]] <- as.raw(1L)
         membership
       }),
       lengths = lapply(seq_len(m), function(k) splitLength[firstSplit[k] + seq_len(nSplits[k])]),
       leaf = lapply(seq_len(m), function(k) leafTable[k, ]))
}


# v with `amount` added at positions `at` (repeats add up).
reference_add_at <- function(v, at, amount) {
  if (length(at)) {
    sums <- rowsum(amount, at)
    i <- as.integer(rownames(sums))
    v[i] <- v[i] + sums[, 1L]
  }
  v
}
