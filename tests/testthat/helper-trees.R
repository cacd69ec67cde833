# Tree fixtures and cluster arithmetic written from the definitions, in base R.

# Edge matrix (rows in preorder, root nTip + 1, inner nodes numbered in
# preorder) of a Newick text made of tip numbers, parentheses and commas.
edge_from_newick <- function(text, nTip = NULL) {
  tokens <- regmatches(text, gregexpr("[0-9]+|[(),]", text))[[1]]
  if (is.null(nTip)) nTip <- max(as.integer(tokens[grepl("^[0-9]", tokens)]))
  rows <- list()
  stack <- integer(0)
  nextInner <- nTip
  for (tok in tokens) {
    if (tok == "(") {
      nextInner <- nextInner + 1L
      if (length(stack)) rows[[length(rows) + 1]] <- c(stack[length(stack)], nextInner)
      stack <- c(stack, nextInner)
    } else if (tok == ")") {
      stack <- stack[-length(stack)]
    } else if (tok != ",") {
      rows[[length(rows) + 1]] <- c(stack[length(stack)], as.integer(tok))
    }
  }
  matrix(as.integer(unlist(rows)), ncol = 2, byrow = TRUE)
}

# Tip sets of every inner node except the root, one per node (repeats kept),
# each as sorted integers.
edge_clusters <- function(edge, nTip) {
  nNode <- max(edge)
  below <- vector("list", nNode)
  for (t in seq_len(nTip)) below[[t]] <- t
  for (r in rev(seq_len(nrow(edge)))) {
    p <- edge[r, 1]; c <- edge[r, 2]
    below[[p]] <- c(below[[p]], below[[c]])
  }
  inner <- setdiff(unique(edge[, 2]), seq_len(nTip))
  lapply(inner, function(v) sort(below[[v]]))
}

cluster_key <- function(tips) paste(sort(tips), collapse = ",")
key_tips <- function(key) as.integer(strsplit(key, ",")[[1]])

# Keys of the clusters of a Newick text: every inner node except the root.
newick_clusters <- function(text) {
  edge <- edge_from_newick(text)
  nTip <- min(edge[, 1]) - 1L
  sort(unique(vapply(edge_clusters(edge, nTip), cluster_key, "")))
}

compatible <- function(a, b) {
  !length(intersect(a, b)) || all(a %in% b) || all(b %in% a)
}

# --- random trees ---------------------------------------------------------

# Parent vector (0 for the root) of an edge matrix.
edge_parents <- function(edge) {
  par <- integer(max(edge))
  par[edge[, 2]] <- edge[, 1]
  par
}

# Edge matrix of a parent vector (0 root, NA unused slot); inner nodes are
# renumbered from nTip + 1 in preorder, children kept in index order.
parent_edge <- function(par, nTip) {
  root <- which(par == 0L)
  kids <- split(seq_along(par), factor(par, levels = seq_along(par)))
  number <- integer(length(par))
  number[seq_len(nTip)] <- seq_len(nTip)
  nextInner <- nTip
  rows <- matrix(0L, length(par), 2)
  nRow <- 0L
  stack <- root
  while (length(stack)) {
    v <- stack[length(stack)]
    stack <- stack[-length(stack)]
    if (v > nTip) {
      nextInner <- nextInner + 1L
      number[v] <- nextInner
    }
    if (par[v] != 0L) {
      nRow <- nRow + 1L
      rows[nRow, ] <- c(number[par[v]], number[v])
    }
    stack <- c(stack, rev(kids[[v]]))
  }
  rows[seq_len(nRow), , drop = FALSE]
}

# Random rooted binary tree on tips 1..n, built by joining random pairs.
random_tree <- function(n) {
  par <- integer(2 * n - 1)
  pool <- seq_len(n)
  nextInner <- n
  while (length(pool) > 1) {
    pick <- sample(length(pool), 2)
    nextInner <- nextInner + 1L
    par[pool[pick]] <- nextInner
    pool <- c(pool[-pick], nextInner)
  }
  parent_edge(par, n)
}

descendants <- function(par, v) {
  out <- v
  repeat {
    more <- setdiff(which(par %in% out), out)
    if (!length(more)) return(out)
    out <- c(out, more)
  }
}

# One random subtree prune and regraft on a parent vector (0 root, NA
# unused); the regraft point is a new node slot.
spr_move <- function(par, nTip) {
  live <- which(!is.na(par))
  v <- sample(setdiff(live, which(par == 0L)), 1)
  p <- par[v]
  par[v] <- NA
  rest <- which(par == p)
  if (length(rest) == 1) {  # suppress the old parent
    par[rest] <- par[p]
    par[p] <- NA
  }
  par[v] <- 0L  # keep v's subtree out of the targets
  inside <- descendants(par, v)
  par[v] <- NA
  targets <- setdiff(which(!is.na(par)), inside)
  w <- targets[sample.int(length(targets), 1)]
  q <- length(par) + 1L
  par[q] <- par[w]
  par[w] <- q
  par[v] <- q
  par
}

# Collapses each inner edge with probability prob (multifurcations).
collapse_edges <- function(par, nTip, prob) {
  for (v in which(!is.na(par))) {
    if (v > nTip && par[v] != 0L && runif(1) < prob) {
      par[which(par == v)] <- par[v]
      par[v] <- NA
    }
  }
  par
}

# nTrees trees: a random base tree, each copy changed by a few SPR moves and
# some collapsed edges, so clusters repeat and conflict.
rearranged_trees <- function(nTip, nTrees, moves = 2, collapse = 0.15) {
  base <- edge_parents(random_tree(nTip))
  lapply(seq_len(nTrees), function(i) {
    par <- base
    for (k in seq_len(sample(0:moves, 1))) par <- spr_move(par, nTip)
    parent_edge(collapse_edges(par, nTip, collapse), nTip)
  })
}

# The same tree with its inner nodes renumbered at random and its rows in
# another order: a preorder with children in random order, or, when
# `preorder` is FALSE, any order after one row leaving the root.
shuffled_rows <- function(edge, preorder = TRUE) {
  nTip <- min(edge[, 1]) - 1L
  inner <- sort(unique(edge[, 1]))
  number <- seq_len(max(edge))
  number[inner] <- inner[sample.int(length(inner))]
  rows <- edge
  if (preorder) {
    kids <- split(seq_len(nrow(edge)), factor(edge[, 1], levels = seq_len(max(edge))))
    order <- integer(0)
    stack <- edge[1, 1]
    while (length(stack)) {
      v <- stack[length(stack)]
      stack <- stack[-length(stack)]
      mine <- kids[[v]][sample.int(length(kids[[v]]))]
      order <- c(order, mine)
      stack <- c(stack, rev(edge[mine, 2]))
    }
    rows <- edge[order, , drop = FALSE]
  } else {
    rootRows <- which(edge[, 1] == edge[1, 1])
    first <- rootRows[sample.int(length(rootRows), 1)]
    rows <- edge[c(first, sample(setdiff(seq_len(nrow(edge)), first))), , drop = FALSE]
  }
  matrix(as.integer(number[rows]), ncol = 2)
}

# Caterpillar (1,(2,(3,...,(n-1,n)))) with rows in preorder.
caterpillar <- function(n) {
  spine <- n + seq_len(n - 1)
  parents <- rep(spine[-length(spine)], each = 2)
  children <- as.vector(rbind(seq_len(n - 2), spine[-1]))
  rbind(cbind(parents, children), c(2 * n - 1, n - 1), c(2 * n - 1, n)) |>
    `storage.mode<-`(value = "integer") |> unname()
}

# Its Newick text, children in row order.
caterpillar_newick <- function(n) {
  paste0(paste0("(", seq_len(n - 2), ",", collapse = ""),
         "(", n - 1, ",", n, ")", strrep(")", n - 2))
}

call_palvetra <- function(name, ...) {
  .Call(paste0("_Palvetra_", name), ..., PACKAGE = "Palvetra")
}

# The compatibility consensus routines, and edge matrices of Newick texts.
greedy <- function(trees, nTip) call_palvetra("greedyConsensusCpp", trees, nTip)
loose <- function(trees, nTip) call_palvetra("looseConsensusCpp", trees, nTip)
majority_plus <- function(trees, nTip) call_palvetra("majorityPlusConsensusCpp", trees, nTip)
nw <- function(...) lapply(c(...), edge_from_newick)
