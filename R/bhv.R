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

# The trees as BHV triples (list(membership, lengths, leaf), one of each
# per tree) and `labels`, the tips in the order of the columns (sorted, so
# that a tree has the same coordinates in every call whatever the other
# trees, and a pair's distance is the same bits alone or in a whole set).
# The native reader checks every tree once: a phylo with one finite,
# non-negative length per edge, on the first tree's labels.
bhv_read <- function(trees, caller, rooted) {
  .Call(`_Palvetra_bhvTriplesPhyloCpp`, tree_list(trees, caller), rooted, caller)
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
  reorder.phylo(tree, "cladewise")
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
  threads <- check_count(threads, "threads", caller, 0L, 1024L)
  rooted <- check_flag(rooted, "rooted", caller)
  if (!is.null(y)) {
    if (!inherits(x, "phylo") || !inherits(y, "phylo"))
      stop(caller, ": give two phylo objects as x and y, or one multiPhylo ",
           "(or list of phylo) as x", call. = FALSE)
    tr <- bhv_read(list(x, y), caller, rooted)
    return(.Call(`_Palvetra_cpp_bhv_distance`, tr$membership[[1L]], tr$lengths[[1L]],
                 tr$leaf[[1L]], tr$membership[[2L]], tr$lengths[[2L]], tr$leaf[[2L]]))
  }
  if (inherits(x, "phylo"))
    stop(caller, ": give y, or a multiPhylo (or list of phylo) as x for all ",
         "pairs", call. = FALSE)
  tr <- bhv_read(x, caller, rooted)
  m <- length(tr$membership)
  d <- if (m < 2L) {
    numeric(0)
  } else if (parallel == "future") {
    bhv_future_distances(tr, threads)
  } else {
    progress <- if (interactive()) bhv_progress()
    if (!is.null(progress)) on.exit(progress$close())
    .Call(`_Palvetra_cpp_bhv_distances`, tr$membership, tr$lengths, tr$leaf, 0L,
          threads, progress$update)
  }
  structure(d, Size = m, Labels = names(x), Diag = FALSE, Upper = FALSE,
            method = "BHV geodesic", call = match.call(), class = "dist")
}

# Distances of one block of pairs on a worker: all pairs of task$first, or
# every tree of task$first against every tree of task$second (each a list
# of triples). It lives in the namespace, so a future carries the task and
# not the caller's frame.
bhv_block_distances <- function(task, threads) {
  .Call(`_Palvetra_cpp_bhv_distances`, c(task$first$membership, task$second$membership),
        c(task$first$lengths, task$second$lengths), c(task$first$leaf, task$second$leaf),
        if (length(task$second$membership)) length(task$first$membership) else 0L,
        threads, NULL)
}

# The trees' triples in g groups; one future per group (its own pairs) and
# per pair of groups (the pairs between them), each carrying only its
# triples. The blocks' values are those of the all-pairs routine, so the
# dist is the same as on one machine.
bhv_future_distances <- function(tr, threads) {
  if (!requireNamespace("future.apply", quietly = TRUE))
    stop("bhv_distance: parallel = \"future\" needs the package future.apply",
         call. = FALSE)
  m <- length(tr$membership)
  workers <- future::nbrOfWorkers()
  if (!is.finite(workers)) workers <- 4L
  # about four blocks per worker, and no group of a single tree
  g <- max(1L, min(m %/% 2L, ceiling((sqrt(1 + 32 * workers) - 1) / 2)))
  group <- if (g == 1L) list(seq_len(m)) else split(seq_len(m), cut(seq_len(m), g, labels = FALSE))
  blocks <- which(upper.tri(diag(g), diag = TRUE), arr.ind = TRUE)
  part <- function(i) lapply(tr[c("membership", "lengths", "leaf")], `[`, i)
  tasks <- lapply(seq_len(nrow(blocks)), function(b) {
    a <- group[[blocks[b, 1L]]]
    c <- group[[blocks[b, 2L]]]
    list(first = part(a), second = if (blocks[b, 1L] != blocks[b, 2L]) part(c))
  })
  values <- future.apply::future_lapply(tasks, bhv_block_distances, threads = threads,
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
  rooted <- check_flag(rooted, "rooted", caller)
  if (!inherits(x, "phylo") || !inherits(y, "phylo"))
    stop(caller, ": x and y must be phylo objects", call. = FALSE)
  if (!is.numeric(t) || !length(t) || any(!is.finite(t)) || any(t < 0 | t > 1))
    stop(caller, ": t must be fractions of the geodesic between 0 and 1",
         call. = FALSE)
  tr <- bhv_read(list(x, y), caller, rooted)
  at <- lapply(as.numeric(t), function(ti) {
    bhv_to_phylo(.Call(`_Palvetra_cpp_bhv_tree_at`, tr$membership[[1L]],
                       tr$lengths[[1L]], tr$leaf[[1L]], tr$membership[[2L]],
                       tr$lengths[[2L]], tr$leaf[[2L]], ti),
                 tr$labels, rooted)
  })
  if (length(at) == 1L) return(at[[1L]])
  class(at) <- "multiPhylo"
  at
}

bhv_mean <- function(trees, max_iter = 10000L, tol = 1e-3, patience = 20L,
                     rooted = FALSE) {
  caller <- "bhv_mean"
  max_iter <- check_count(max_iter, "max_iter", caller, 1L)
  patience <- check_count(patience, "patience", caller, 1L)
  if (!is.numeric(tol) || length(tol) != 1L || !is.finite(tol) || tol < 0)
    stop(caller, ": tol must be a finite number of 0 or more", call. = FALSE)
  rooted <- check_flag(rooted, "rooted", caller)
  tr <- bhv_read(trees, caller, rooted)
  n <- length(tr$labels)
  result <- .Call(`_Palvetra_cpp_bhv_mean`, tr$membership, tr$lengths, tr$leaf,
                  n + rooted, max_iter, as.numeric(tol), patience)
  mean <- bhv_to_phylo(result, tr$labels, rooted)
  one <- length(tr$membership) == 1L
  attr(mean, "iterations") <- if (one) 0L else result$iterations
  attr(mean, "converged") <- if (one) TRUE else result$converged
  attr(mean, "epsilon") <- if (one) NA_real_ else result$epsilon
  if (!one && !result$converged)
    warning(caller, ": the walk stopped at max_iter = ", max_iter, " steps before its ",
            "steps fell below tol; the mean may not have settled", call. = FALSE)
  mean
}
