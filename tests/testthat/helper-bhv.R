# BHV trees as R triples (membership, lengths, leaf), and the geodesic
# distance written from its definition, to check the native routines.

native_distance <- function(x, y) {
  call_palvetra("cpp_bhv_distance", x$membership, x$lengths, x$leaf,
                y$membership, y$lengths, y$leaf)
}

native_tree_at <- function(x, y, t) {
  call_palvetra("cpp_bhv_tree_at", x$membership, x$lengths, x$leaf,
                y$membership, y$lengths, y$leaf, t)
}

native_mean <- function(trees, nTip, maxIter = 100L, tol = 1e-6, patience = 5L) {
  call_palvetra("cpp_bhv_mean", lapply(trees, `[[`, "membership"),
                lapply(trees, `[[`, "lengths"), lapply(trees, `[[`, "leaf"),
                nTip, maxIter, tol, patience)
}

# A triple from splits given as tip sets; each row marks a random side.
bhv_triple <- function(sides, nTip, lengths = runif(length(sides), 0.01, 2),
                       leaf = runif(nTip, 0, 2)) {
  membership <- matrix(0L, length(sides), nTip)
  for (i in seq_along(sides)) {
    row <- seq_len(nTip) %in% sides[[i]]
    if (runif(1) < 0.5) row <- !row
    membership[i, ] <- as.integer(row)
  }
  list(membership = membership, lengths = lengths, leaf = leaf)
}

# The distinct nontrivial splits of an edge matrix's tree, each as its side
# away from tip 1.
edge_split_sides <- function(edge, nTip) {
  keys <- unique(vapply(edge_clusters(edge, nTip), function(tips) {
    cluster_key(if (1L %in% tips) setdiff(seq_len(nTip), tips) else tips)
  }, ""))
  Filter(function(s) length(s) >= 2 && length(s) <= nTip - 2,
         lapply(keys[nzchar(keys)], key_tips))
}

# A random tree with random lengths; each split is left out with
# probability `drop`, so some trees have polytomies.
random_bhv_tree <- function(nTip, drop = 0.2) {
  sides <- edge_split_sides(random_tree(nTip), nTip)
  bhv_triple(sides[runif(length(sides)) >= drop], nTip)
}

# Trees sharing many splits: rearranged copies of one base tree.
rearranged_bhv_trees <- function(nTip, nTrees, moves = 2) {
  lapply(rearranged_trees(nTip, nTrees, moves),
         function(e) bhv_triple(edge_split_sides(e, nTip), nTip))
}

# Split lengths keyed by the side away from tip 1; rows of length 1e-10 or
# less are absent.
split_lengths <- function(tree) {
  nTip <- length(tree$leaf)
  keys <- vapply(seq_len(nrow(tree$membership)), function(i) {
    row <- tree$membership[i, seq_len(nTip)] != 0
    cluster_key(which(row != row[1]))
  }, "")
  keep <- !(tree$lengths[seq_along(keys)] <= 1e-10)
  setNames(tree$lengths[seq_along(keys)][keep], keys[keep])
}

same_tree <- function(x, y, tolerance = 1e-12) {
  a <- split_lengths(x); b <- split_lengths(y)
  setequal(names(a), names(b)) && length(a) == length(b) &&
    isTRUE(all.equal(unname(a[sort(names(a))]), unname(b[sort(names(b))]),
                     tolerance = tolerance)) &&
    isTRUE(all.equal(x$leaf, y$leaf, tolerance = tolerance))
}

# The geodesic's length from its characterisation (Owen and Provan): the
# minimum of sum (||A_i|| + ||B_i||)^2 over ordered partitions
# (A_1, B_1), ..., (A_k, B_k) of the non-shared splits with non-decreasing
# ratios ||A_i|| / ||B_i|| in which every A split comes no later than each B
# split it conflicts with. Only for a handful of non-shared splits.
reference_bhv_distance <- function(x, y) {
  a <- split_lengths(x); b <- split_lengths(y)
  shared <- intersect(names(a), names(b))
  fixed <- sum((a[shared] - b[shared])^2) + sum((x$leaf - y$leaf)^2)
  a <- a[setdiff(names(a), shared)]; b <- b[setdiff(names(b), shared)]
  tips <- function(keys) lapply(keys, key_tips)
  conflict <- outer(seq_along(a), seq_along(b), Vectorize(function(i, j) {
    !compatible(tips(names(a))[[i]], tips(names(b))[[j]])
  }))
  conflict <- matrix(conflict, length(a), length(b))
  best <- Inf
  place <- function(leftA, leftB, lastRatio, sum) {
    if (!length(leftA) && !length(leftB)) {
      best <<- min(best, sum)
      return(invisible())
    }
    n <- length(leftA) + length(leftB)
    for (mask in seq_len(2^n - 1)) {
      pick <- bitwAnd(mask, 2^(seq_len(n) - 1)) > 0
      ia <- leftA[pick[seq_along(leftA)]]
      ib <- leftB[pick[length(leftA) + seq_along(leftB)]]
      # a B split may not come before an A split it conflicts with
      if (length(ib) && any(conflict[setdiff(leftA, ia), ib])) next
      na <- sqrt(sum(a[ia]^2)); nb <- sqrt(sum(b[ib]^2))
      ratio <- if (nb == 0) Inf else na / nb
      if (ratio < lastRatio) next
      place(setdiff(leftA, ia), setdiff(leftB, ib), ratio, sum + (na + nb)^2)
    }
  }
  place(seq_along(a), seq_along(b), 0, 0)
  sqrt(fixed + best)
}

# Sturm's mean as the native routine computes it, step by step through
# cpp_bhv_tree_at, drawing the same uniforms for its shuffles.
reference_bhv_mean <- function(trees, nTip, maxIter, tol, patience) {
  m <- length(trees)
  order <- seq_len(m)
  shuffle <- function() {
    for (i in rev(seq_len(m - 1))) {
      j <- min(floor((i + 1) * runif(1)), i)
      order[c(i + 1, j + 1)] <<- order[c(j + 1, i + 1)]
    }
  }
  walk <- function(steps, stop = function(k, d) FALSE) {
    shuffle()
    mean <- trees[[order[1]]]
    k <- 1
    for (s in seq_len(steps)) {
      idx <- k %% m
      if (idx == 0) shuffle()
      target <- trees[[order[idx + 1]]]
      d <- native_distance(mean, target)
      k <- k + 1
      mean <- native_tree_at(mean, target, 1 / k)
      if (stop(k, d)) break
    }
    list(mean = mean, k = k)
  }
  burn <- walk(5 * m)$mean
  s2 <- (1 / m) * sum(vapply(trees, function(x) native_distance(burn, x)^2, 0))
  epsilon <- sqrt(s2) * tol
  if (s2 < 0 || !isTRUE(epsilon > 0)) epsilon <- tol
  quiet <- 0
  converged <- FALSE
  main <- walk(if (maxIter > 1) maxIter - 1 else 0, function(k, d) {
    quiet <<- quiet + 1
    if (is.nan(d / k) || epsilon < d / k) quiet <<- 0
    if (k == maxIter) { converged <<- quiet >= patience; return(TRUE) }
    if (quiet >= patience) { converged <<- TRUE; return(TRUE) }
    FALSE
  })
  c(main$mean, list(iterations = as.integer(main$k - 1), converged = converged,
                    epsilon = epsilon))
}

# The BHV coordinates of a phylo tree from their definition, over the items
# `labels` (and first, for a rooted tree, the root): every edge cuts the
# items in two; an edge cutting off one item is (part of) its pendant edge,
# an edge with every item on one side hangs outside the tree, and edges
# cutting the same split add up. Returns a triple over those items.
reference_phylo_triple <- function(tree, labels, rooted = FALSE) {
  items <- c(if (rooted) "<root>", labels)
  nTip <- length(tree$tip.label)
  below <- function(v) {
    if (v <= nTip) return(tree$tip.label[v])
    unlist(lapply(tree$edge[tree$edge[, 1] == v, 2], below))
  }
  leaf <- setNames(numeric(length(items)), items)
  if (rooted && !is.null(tree$root.edge)) leaf[1] <- tree$root.edge
  split <- list()
  for (r in seq_len(nrow(tree$edge))) {
    side <- below(tree$edge[r, 2])
    other <- setdiff(items, side)
    len <- tree$edge.length[r]
    if (length(side) == 1) {
      leaf[side] <- leaf[side] + len
    } else if (length(other) == 1) {
      leaf[other] <- leaf[other] + len
    } else if (length(other) > 0) {
      if (items[1] %in% side) side <- other
      key <- cluster_key(match(side, items))
      split[[key]] <- (if (is.null(split[[key]])) 0 else split[[key]]) + len
    }
  }
  bhv_triple(lapply(names(split), key_tips), length(items),
             lengths = unlist(split, use.names = FALSE) %||% numeric(0),
             leaf = unname(leaf))
}

`%||%` <- function(a, b) if (is.null(a)) b else a

# A random phylo on n tips with labels in random order; each inner edge is
# given length 0 (a polytomy) with probability `zero`.
random_phylo <- function(n, zero = 0.2, rooted = TRUE) {
  tree <- ape::rtree(n, rooted = rooted, tip.label = sample(paste0("t", seq_len(n))))
  inner <- tree$edge[, 2] > n
  tree$edge.length[inner & runif(nrow(tree$edge)) < zero] <- 0
  tree
}

# The splits of a BHV triple, as tip sets away from tip 1, are pairwise
# compatible: the triple is a tree.
bhv_is_tree <- function(x) {
  sides <- lapply(names(split_lengths(x)), key_tips)
  all(outer(seq_along(sides), seq_along(sides), Vectorize(function(i, j) {
    compatible(sides[[i]], sides[[j]])
  })))
}
