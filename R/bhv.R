# Billera-Holmes-Vogtmann tree space for ape trees: distances (one pair, or
# every pair of a tree set on threads or through a future plan), points on
# the geodesic, and the Frechet mean.
#
# A phylo tree becomes a BHV triple (membership, lengths, leaf) over
# columns: the tips in the sorted order of their labels, and for rooted
# trees one more column, first, standing for the root. Each edge into an inner
# node is one row marking the tips below it. An edge whose row leaves a
# single column on one side is that column's pendant edge, so its length is
# added to that column's leaf length; the native reader joins rows with the
# same split (the two edges at a bifurcating root of an unrooted tree, or a
# chain of single-child nodes) into one edge with the sum of the lengths.

# Stops unless every tree has one finite, non-negative length per edge. All
# trees are looked at at once; only a set with a fault is gone through tree
# by tree, to name the first.
bhv_check_lengths <- function(trees, caller) {
  len <- lapply(trees, `[[`, "edge.length")
  flat <- unlist(len, use.names = FALSE)
  if (is.numeric(flat) && all(is.finite(flat)) && all(flat >= 0) &&
      all(vapply(len, is.numeric, NA, USE.NAMES = FALSE)) &&
      identical(lengths(len, use.names = FALSE),
                vapply(lapply(trees, `[[`, "edge"), NROW, 0L, USE.NAMES = FALSE)))
    return(invisible(trees))
  for (i in seq_along(trees)) {
    len <- trees[[i]]$edge.length
    if (is.null(len))
      stop(caller, ": tree ", i, " has no edge lengths; BHV tree space needs ",
           "them", call. = FALSE)
    if (!is.numeric(len) || length(len) != nrow(trees[[i]]$edge))
      stop(caller, ": tree ", i, " has ", length(len), " edge length(s) for ",
           nrow(trees[[i]]$edge), " edges", call. = FALSE)
    bad <- which(!is.finite(len) | len < 0)
    if (length(bad))
      stop(caller, ": tree ", i, ": edge length ", bad[1L], " is ",
           format(len[bad[1L]]), "; lengths must be finite and 0 or more",
           call. = FALSE)
  }
  invisible(trees)
}

# The trees as one list of phylo with lengths, their tips numbered in tree
# 1's label order, and `rank`, the column of each tip number in the sorted
# order of the labels: a tree then has the same coordinates in every call
# whatever the other trees, so a pair's distance is the same bits alone or
# in a whole set.
bhv_input <- function(trees, caller) {
  trees <- as_phylo_list(trees, caller)
  labels <- trees[[1L]]$tip.label
  # trees that all carry tree 1's labels in its order need no renumbering
  same <- !anyDuplicated(labels) &&
    all(vapply(trees, function(tr) identical(tr$tip.label, labels), NA, USE.NAMES = FALSE))
  matched <- if (same) list(trees = trees, labels = labels) else match_tip_labels(trees, caller)
  bhv_check_lengths(matched$trees, caller)
  n <- length(matched$labels)
  if (n < 2L) stop(caller, ": trees need at least two tips", call. = FALSE)
  byLabel <- order(matched$labels, method = "radix")
  matched$rank <- order(byLabel)
  matched$labels <- matched$labels[byLabel]
  matched
}

# v with `amount` added at positions `at` (repeats add up).
add_at <- function(v, at, amount) {
  if (length(at)) {
    sums <- rowsum(amount, at)
    i <- as.integer(rownames(sums))
    v[i] <- v[i] + sums[, 1L]
  }
  v
}

# The BHV triples of trees whose tips are 1..n in the shared label order,
# as three lists (memberships, lengths, leaves), converted natively; a
# tree's triple does not depend on the other trees. Memberships are raw
# matrices (a quarter of an integer one's memory; the native routines read
# any matrix as integers).
bhv_triples <- function(trees, rank, rooted) {
  rootEdge <- if (rooted) {
    vapply(trees, function(tr) if (is.null(tr$root.edge)) 0 else tr$root.edge, 0,
           USE.NAMES = FALSE)
  } else {
    numeric(0)
  }
  bhv_call("cpp_bhv_phylo_triples", lapply(trees, `[[`, "edge"),
           lapply(trees, `[[`, "edge.length"), rank, rooted, rootEdge)
}

# The phylo of a BHV tree the native routines returned (compatible splits,
# each marking its side away from column 1). The root is the node above
# every split: an unrooted tree hangs tip 1 from it, a rooted one gives it
# column 1's length as its root edge.
bhv_to_phylo <- function(triple, labels, rooted) {
  n <- length(labels)
  nCol <- n + rooted
  member <- matrix(triple$membership != 0L, ncol = nCol)
  lengths <- triple$lengths
  leaf <- triple$leaf
  size <- rowSums(member)
  # Sides of one column are pendant edges; the side away from column 1 of
  # nCol - 1 columns leaves column 1 alone.
  one <- size == 1L
  leaf <- add_at(leaf, max.col(member[one, , drop = FALSE], "first"), lengths[one])
  leaf[1L] <- leaf[1L] + sum(lengths[size == nCol - 1L])
  keep <- which(size >= 2L & size <= nCol - 2L)
  keep <- keep[order(-size[keep])]  # a split's parent comes before it
  member <- member[keep, , drop = FALSE]
  lengths <- lengths[keep]
  size <- size[keep]
  s <- length(keep)
  rootNode <- n + 1L
  splitNode <- rootNode + seq_len(s)

  # The parent of a column or split is the smallest split that holds it.
  parent_of <- function(holds) {  # holds[q, j]: split q holds item j
    if (!s) return(rep(rootNode, ncol(holds)))
    weight <- ifelse(holds, size, Inf)
    best <- max.col(-t(weight), ties.method = "first")
    ifelse(colSums(holds) > 0, splitNode[best], rootNode)
  }
  tipColumns <- rooted + seq_len(n)
  tipParent <- parent_of(member[, tipColumns, drop = FALSE])
  shared <- tcrossprod(member + 0)  # [q, r]: the columns splits q and r share
  holdsSplit <- shared == rep(size, each = s) & size > rep(size, each = s)
  splitParent <- parent_of(holdsSplit)

  tree <- list(edge = cbind(c(splitParent, tipParent), c(splitNode, seq_len(n))),
               edge.length = c(lengths, leaf[tipColumns]), tip.label = labels,
               Nnode = s + 1L)
  storage.mode(tree$edge) <- "integer"
  if (rooted) tree$root.edge <- leaf[1L]
  class(tree) <- "phylo"
  ape::reorder.phylo(tree, "cladewise")
}

bhv_call <- function(name, ...) {
  .Call(paste0("_Palvetra_", name), ..., PACKAGE = "Palvetra")
}

# A single whole number in [lowest, highest], as an integer.
bhv_count <- function(value, name, caller, lowest, highest = .Machine$integer.max) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) ||
      value != round(value) || value < lowest || value > highest)
    stop(caller, ": ", name, " must be a whole number of ", lowest, " or more",
         if (highest < .Machine$integer.max) paste(" and at most", highest),
         call. = FALSE)
  as.integer(value)
}

bhv_flag <- function(value, name, caller) {
  if (!is.logical(value) || length(value) != 1L || is.na(value))
    stop(caller, ": ", name, " must be TRUE or FALSE", call. = FALSE)
  value
}

# A progress callback for the native all-pairs loop: the bar appears only
# once the job looks like taking more than a few seconds.
bhv_progress <- function() {
  bar <- NULL
  last <- 0
  update <- function(done, total, seconds) {
    last <<- total
    if (is.null(bar)) {
      if (seconds / done * total < 3) return(invisible())
      bar <<- utils::txtProgressBar(min = 0, max = total, style = 3)
    }
    utils::setTxtProgressBar(bar, done)
  }
  close <- function() {
    if (is.null(bar)) return(invisible())
    utils::setTxtProgressBar(bar, last)
    base::close(bar)
  }
  list(update = update, close = close)
}

bhv_distance <- function(x, y = NULL, threads = 1L,
                         parallel = c("threads", "future"), rooted = FALSE) {
  caller <- "bhv_distance"
  parallel <- match.arg(parallel)
  threads <- bhv_count(threads, "threads", caller, 0L, 1024L)
  rooted <- bhv_flag(rooted, "rooted", caller)
  if (!is.null(y)) {
    if (!inherits(x, "phylo") || !inherits(y, "phylo"))
      stop(caller, ": give two phylo objects as x and y, or one multiPhylo ",
           "(or list of phylo) as x", call. = FALSE)
    matched <- bhv_input(list(x, y), caller)
    tr <- bhv_triples(matched$trees, matched$rank, rooted)
    return(bhv_call("cpp_bhv_distance", tr$membership[[1L]], tr$lengths[[1L]],
                    tr$leaf[[1L]], tr$membership[[2L]], tr$lengths[[2L]],
                    tr$leaf[[2L]]))
  }
  if (inherits(x, "phylo"))
    stop(caller, ": give y, or a multiPhylo (or list of phylo) as x for all ",
         "pairs", call. = FALSE)
  matched <- bhv_input(x, caller)
  trees <- matched$trees
  m <- length(trees)
  d <- if (m < 2L) {
    numeric(0)
  } else if (parallel == "future") {
    bhv_future_distances(trees, matched$rank, rooted, threads)
  } else {
    tr <- bhv_triples(trees, matched$rank, rooted)
    progress <- if (interactive()) bhv_progress()
    if (!is.null(progress)) on.exit(progress$close())
    bhv_call("cpp_bhv_distances", tr$membership, tr$lengths, tr$leaf, 0L,
             threads, progress$update)
  }
  structure(d, Size = m, Labels = names(x), Diag = FALSE, Upper = FALSE,
            method = "BHV geodesic", call = match.call(), class = "dist")
}

# Distances of one block of pairs on a worker: all pairs of task$first, or
# every tree of task$first against every tree of task$second. It lives in
# the namespace, so a future carries the task and not the caller's frame.
bhv_block_distances <- function(task, rank, rooted, threads) {
  tr <- bhv_triples(c(task$first, task$second), rank, rooted)
  bhv_call("cpp_bhv_distances", tr$membership, tr$lengths, tr$leaf,
           if (length(task$second)) length(task$first) else 0L, threads, NULL)
}

# The trees in g groups; one future per group (its own pairs) and per pair
# of groups (the pairs between them), each carrying only its trees. The
# blocks' values are those of the all-pairs routine, so the dist is the
# same as on one machine.
bhv_future_distances <- function(trees, rank, rooted, threads) {
  if (!requireNamespace("future.apply", quietly = TRUE))
    stop("bhv_distance: parallel = \"future\" needs the package future.apply",
         call. = FALSE)
  m <- length(trees)
  workers <- future::nbrOfWorkers()
  if (!is.finite(workers)) workers <- 4L
  # about four blocks per worker, and no group of a single tree
  g <- max(1L, min(m %/% 2L, ceiling((sqrt(1 + 32 * workers) - 1) / 2)))
  group <- split(seq_len(m), cut(seq_len(m), g, labels = FALSE))
  blocks <- which(upper.tri(diag(g), diag = TRUE), arr.ind = TRUE)
  tasks <- lapply(seq_len(nrow(blocks)), function(b) {
    a <- group[[blocks[b, 1L]]]
    c <- group[[blocks[b, 2L]]]
    list(first = trees[a], second = if (blocks[b, 1L] != blocks[b, 2L]) trees[c])
  })
  values <- future.apply::future_lapply(tasks, bhv_block_distances, rank = rank,
                                        rooted = rooted, threads = threads,
                                        future.seed = NULL,
                                        future.packages = "Palvetra")
  full <- matrix(0, m, m)
  for (b in seq_len(nrow(blocks))) {
    a <- group[[blocks[b, 1L]]]
    c <- group[[blocks[b, 2L]]]
    if (blocks[b, 1L] == blocks[b, 2L]) {
      inner <- matrix(0, length(a), length(a))
      inner[lower.tri(inner)] <- values[[b]]
      full[a, a] <- inner
    } else {
      full[c, a] <- t(values[[b]])
    }
  }
  full[lower.tri(full)]
}

bhv_geodesic <- function(x, y, t = 0.5, rooted = FALSE) {
  caller <- "bhv_geodesic"
  rooted <- bhv_flag(rooted, "rooted", caller)
  if (!inherits(x, "phylo") || !inherits(y, "phylo"))
    stop(caller, ": x and y must be phylo objects", call. = FALSE)
  if (!is.numeric(t) || !length(t) || any(!is.finite(t)) || any(t < 0 | t > 1))
    stop(caller, ": t must be fractions of the geodesic between 0 and 1",
         call. = FALSE)
  matched <- bhv_input(list(x, y), caller)
  tr <- bhv_triples(matched$trees, matched$rank, rooted)
  at <- lapply(as.numeric(t), function(ti) {
    bhv_to_phylo(bhv_call("cpp_bhv_tree_at", tr$membership[[1L]],
                          tr$lengths[[1L]], tr$leaf[[1L]], tr$membership[[2L]],
                          tr$lengths[[2L]], tr$leaf[[2L]], ti),
                 matched$labels, rooted)
  })
  if (length(at) == 1L) return(at[[1L]])
  class(at) <- "multiPhylo"
  at
}

bhv_mean <- function(trees, max_iter = 10000L, tol = 1e-3, patience = 20L,
                     rooted = FALSE) {
  caller <- "bhv_mean"
  max_iter <- bhv_count(max_iter, "max_iter", caller, 1L)
  patience <- bhv_count(patience, "patience", caller, 1L)
  if (!is.numeric(tol) || length(tol) != 1L || !is.finite(tol) || tol < 0)
    stop(caller, ": tol must be a finite number of 0 or more", call. = FALSE)
  rooted <- bhv_flag(rooted, "rooted", caller)
  matched <- bhv_input(trees, caller)
  n <- length(matched$labels)
  tr <- bhv_triples(matched$trees, matched$rank, rooted)
  result <- bhv_call("cpp_bhv_mean", tr$membership, tr$lengths, tr$leaf,
                     n + rooted, max_iter, as.numeric(tol), patience)
  mean <- bhv_to_phylo(result, matched$labels, rooted)
  one <- length(matched$trees) == 1L
  attr(mean, "iterations") <- if (one) 0L else result$iterations
  attr(mean, "converged") <- if (one) TRUE else result$converged
  attr(mean, "epsilon") <- if (one) NA_real_ else result$epsilon
  mean
}
