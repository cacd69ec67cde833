# References for the posterior summaries, written from the definitions:
# clusters and splits as tip sets, lengths and heights read off each tree by
# walking it in R, shortest intervals by trying every pair of values.

# For each node of a phylo: its tips, as labels. Walks each tip up to the root.
clade_ref_node_tips <- function(tree) {
  n <- length(tree$tip.label)
  parent <- integer(n + tree$Nnode)
  parent[tree$edge[, 2]] <- tree$edge[, 1]
  tips <- vector("list", n + tree$Nnode)
  for (t in seq_len(n)) {
    v <- t
    repeat {
      tips[[v]] <- c(tips[[v]], tree$tip.label[t])
      if (parent[v] == 0L) break
      v <- parent[v]
    }
  }
  tips
}

# The key of a tip set: its side away from the first label when unrooted,
# written as the labels of `labels` order it holds.
clade_ref_key <- function(tips, labels, rooted) {
  inside <- labels %in% tips
  if (!rooted && inside[1]) inside <- !inside
  paste(ifelse(inside, "*", "."), collapse = "")
}

# Heights as distances below the deepest tip (node.depth.edgelength is the
# distance from the root).
clade_ref_heights <- function(tree) {
  depth <- ape::node.depth.edgelength(tree)
  max(depth[seq_along(tree$tip.label)]) - depth
}

# One row per node of each tree (tips, inner nodes, and the root when
# rooted): tree number, run, key, the length of the edge above (an unrooted
# tree's two root edges, one split, summed into one row) and the height.
clade_ref_rows <- function(runs, labels, rooted) {
  rows <- list()
  k <- 0L
  for (r in seq_along(runs)) {
    for (tree in runs[[r]]) {
      k <- k + 1L
      tips <- clade_ref_node_tips(tree)
      n <- length(tree$tip.label)
      root <- n + 1L
      len <- numeric(length(tips))
      if (!is.null(tree$edge.length)) len[tree$edge[, 2]] <- tree$edge.length
      height <- if (!is.null(tree$edge.length)) clade_ref_heights(tree) else rep(NA, length(tips))
      nodes <- if (rooted) seq_along(tips) else setdiff(seq_along(tips), root)
      keys <- vapply(nodes, function(v) clade_ref_key(tips[[v]], labels, rooted), "")
      d <- data.frame(tree = k, run = r, key = keys, length = len[nodes],
                      height = height[nodes], stringsAsFactors = FALSE)
      d <- do.call(rbind, lapply(split(d, factor(d$key, unique(d$key))), function(g)
        data.frame(tree = k, run = r, key = g$key[1], length = sum(g$length),
                   height = min(g$height), stringsAsFactors = FALSE)))
      rows[[k]] <- d
    }
  }
  do.call(rbind, rows)
}

# The shortest interval holding `keep` of the values, the lowest such: every
# pair of sorted values i <= j holds j - i + 1 of them.
clade_ref_hpd <- function(x, keep = ceiling(0.95 * length(x) - 1e-9)) {
  x <- sort(x)
  n <- length(x)
  width <- outer(x, x, "-")                      # [j, i]: x[j] - x[i]
  held <- outer(seq_len(n), seq_len(n), "-") + 1L
  width[held < keep] <- Inf
  best <- which(width == min(width), arr.ind = TRUE)
  best <- best[order(x[best[, 2]]), , drop = FALSE][1, ]
  c(x[best[2]], x[best[1]])
}

# MrBayes' sumt intervals, as its output shows them: windows of
# round(0.95 N) sorted values, from the first but the last, the narrowest
# (the first such).
clade_ref_mb_interval <- function(x) {
  x <- sort(x)
  n <- length(x)
  w <- round(0.95 * n)
  if (n == w) return(c(x[1], x[n]))
  start <- seq_len(n - w)
  best <- which.min(x[start + w - 1] - x[start])
  c(x[best], x[best + w - 1])
}

# Common-ancestor height of a tip set in each tree, averaged.
clade_ref_ca_height <- function(trees, tips) {
  mean(vapply(trees, function(tree) {
    h <- clade_ref_heights(tree)
    node <- if (length(tips) == 1L) match(tips, tree$tip.label) else ape::getMRCA(tree, tips)
    h[node]
  }, 0))
}

# Random trees with lengths on the tips t1..tn, some with their labels in
# another order or rows out of order, drawn from few topologies so that
# clusters recur.
clade_ref_sample <- function(n_trees, n_tip, rooted = TRUE) {
  labels <- paste0("t", seq_len(n_tip))
  bases <- lapply(1:3, function(i) ape::rtree(n_tip, rooted = rooted, tip.label = labels))
  lapply(seq_len(n_trees), function(i) {
    tree <- bases[[sample(3, 1)]]
    if (runif(1) < 0.5) tree$tip.label <- sample(tree$tip.label)
    tree$edge.length <- round(runif(nrow(tree$edge), 0.1, 2), 2)
    if (runif(1) < 0.3) {
      rows <- sample(nrow(tree$edge))
      tree$edge <- tree$edge[rows, ]
      tree$edge.length <- tree$edge.length[rows]
      attr(tree, "order") <- NULL
    }
    tree
  })
}

# The lines of a MrBayes table (.tstat, .parts, .vstat) as a character
# matrix, the ID line and header dropped.
clade_ref_mb_table <- function(file) {
  lines <- readLines(file)[-(1:2)]
  do.call(rbind, strsplit(trimws(lines), "[[:space:]]+"))
}

# Clusters of a phylo as label keys (inner nodes but the root).
clade_ref_cluster_keys <- function(tree, labels, rooted) {
  tips <- clade_ref_node_tips(tree)
  n <- length(tree$tip.label)
  inner <- setdiff(n + seq_len(tree$Nnode), n + 1L)
  sort(vapply(inner, function(v) clade_ref_key(tips[[v]], labels, rooted), ""))
}
