# Transfer consensus written from its definitions, to check the native one.
# A split is a logical vector over tips 1..nTip (TRUE = marked side).

transfer <- function(splits, nTip, normalize = TRUE, best = FALSE,
                     majority = FALSE, threads = 1L) {
  call_palvetra("cpp_transfer_consensus", splits, nTip, normalize, best,
                majority, threads)
}

# Runs `code` with the N x N tables' memory budget set to `bytes` (0: every
# cell recomputed where it is read; NA: the budget read from the system).
with_table_budget <- function(bytes, code) {
  before <- call_palvetra("transfer_table_budget_internal", as.double(bytes))
  on.exit(call_palvetra("transfer_table_budget_internal", before))
  code
}

# Raw split matrix, eight tips per byte, least significant bit first. Rows
# are flipped to the other side at random when `flip`; the spare bits of the
# last byte are filled at random when `junk`.
raw_splits <- function(sides, nTip, flip = FALSE, junk = FALSE) {
  nBytes <- (nTip + 7) %/% 8
  rows <- lapply(sides, function(bits) {
    if (flip && runif(1) < 0.5) bits <- !bits
    pad <- 8 * nBytes - nTip
    packBits(c(bits, if (junk) runif(pad) < 0.5 else logical(pad)), "raw")
  })
  matrix(as.raw(unlist(rows)), ncol = nBytes, byrow = TRUE)
}

tip_side <- function(tips, nTip) seq_len(nTip) %in% tips

# Raw split matrix of a list of tip sets, one row each.
sides_raw <- function(sets, nTip) raw_splits(lapply(sets, tip_side, nTip = nTip), nTip)

# One row per inner node except the root of an edge matrix.
edge_raw_splits <- function(edge, nTip, ...) {
  raw_splits(lapply(edge_clusters(edge, nTip), tip_side, nTip = nTip), nTip, ...)
}

raw_sides <- function(m, nTip) {
  lapply(seq_len(nrow(m)), function(r) as.logical(rawToBits(m[r, ]))[seq_len(nTip)])
}

# Distinct splits with tip 1 unmarked, in order of first appearance, their
# counts over all rows and, per tree, the distinct splits it lists.
reference_pool <- function(splitList, nTip) {
  keys <- character(0)
  counts <- integer(0)
  members <- vector("list", length(splitList))
  for (t in seq_along(splitList)) {
    for (side in raw_sides(splitList[[t]], nTip)) {
      if (side[1]) side <- !side
      key <- paste(as.integer(side), collapse = "")
      s <- match(key, keys)
      if (is.na(s)) {
        keys <- c(keys, key)
        counts <- c(counts, 0L)
        s <- length(keys)
      }
      counts[s] <- counts[s] + 1L
      members[[t]] <- union(members[[t]], s)
    }
  }
  x <- matrix(as.logical(as.integer(unlist(strsplit(keys, "")))), ncol = nTip,
              byrow = TRUE)
  k <- rowSums(x)
  list(x = x, counts = counts, members = members, light = pmin(k, nTip - k),
       nTip = nTip)
}

# Transfer distance: tips to move to turn one split into the other.
reference_td <- function(x, nTip) {
  h <- x %*% t(!x) + (!x) %*% t(x)
  pmin(h, nTip - h)
}

# Two splits are compatible unless all four intersections of their sides
# hold a tip.
reference_compat <- function(x) {
  meet <- function(a, b) a %*% t(b) > 0
  !(meet(x, x) & meet(x, !x) & meet(!x, x) & meet(!x, !x))
}

# Transfer cost of each split against the trees, the weight of each split's
# distance to the selection, and the objective F of a selection.
reference_tables <- function(pool, normalize) {
  td <- reference_td(pool$x, pool$nTip)
  cap <- pool$light - 1
  cost <- vapply(seq_along(cap), function(i) {
    if (cap[i] < 1) return(0)
    phi <- vapply(pool$members, function(m) min(cap[i], td[i, m]), 0)
    sum(if (normalize) phi / cap[i] else phi)
  }, 0)
  weight <- ifelse(cap >= 1, pool$counts / if (normalize) pmax(cap, 1) else 1, 0)
  c(pool, list(td = td, compat = reference_compat(pool$x), cost = cost,
               weight = weight, cap = cap))
}

nearest_selected <- function(ref, selected) {
  do.call(pmin, c(list(ref$cap), lapply(which(selected), function(j) ref$td[, j])))
}

objective <- function(ref, selected) {
  sum(ref$cost[selected]) + sum(ref$weight * nearest_selected(ref, selected))
}

# F after each single move, NA where split n allows none: a selected split
# may be dropped; another may be added when it is compatible with the whole
# selection and fewer than nTip - 3 splits are chosen.
move_objectives <- function(ref, selected) {
  chosen <- which(selected)
  rows <- seq_along(ref$cap)
  # distances to the chosen splits, the cap last; after dropping the chosen
  # split nearest to i, i is as far as its runner-up
  d <- cbind(ref$td[, chosen, drop = FALSE], ref$cap)
  first <- max.col(-d, ties.method = "first")
  nearest <- d[cbind(rows, first)]
  d[cbind(rows, first)] <- Inf
  runner_up <- do.call(pmin, lapply(seq_len(ncol(d)), function(k) d[, k]))
  kept <- sum(ref$cost[selected])
  added <- kept + ref$cost + colSums(ref$weight * pmin(ref$td, nearest))
  addable <- !selected & length(chosen) < ref$nTip - 3 &
    rowSums(!ref$compat[, chosen, drop = FALSE]) == 0
  out <- ifelse(addable, added, NA_real_)
  for (k in seq_along(chosen)) {
    out[chosen[k]] <- kept - ref$cost[chosen[k]] +
      sum(ref$weight * ifelse(first == k, runner_up, nearest))
  }
  out
}

# A tree counts once for each split it contains, however many of its rows
# give the split.
majority_start <- function(ref, nTrees) {
  tabulate(unlist(ref$members), length(ref$counts)) > nTrees / 2
}

# The local search by brute force over F: visit splits by decreasing count;
# first improvement takes the first move that lowers F, best improvement the
# move that lowers it most (the earliest of equals).
reference_search <- function(ref, start, best) {
  order <- order(-ref$counts)
  selected <- start
  repeat {
    gain <- (objective(ref, selected) - move_objectives(ref, selected))[order]
    pick <- if (best) which.max(gain) else which(gain > 0)[1]
    if (!length(pick) || is.na(pick) || gain[pick] <= 0) return(selected)
    n <- order[pick]
    selected[n] <- !selected[n]
  }
}

# Random split sets: copies of one tree on 6 to 70 tips (a second 64-bit
# word from 65 tips on), with sides flipped, spare bits set and tip splits
# added; and copies of two unrelated trees, whose majority start the search
# takes apart again.
random_split_sets <- function() {
  set.seed(5)
  one_base <- lapply(c(6L, 11L, 23L, 40L, 64L, 70L), function(nTip) {
    splits <- lapply(rearranged_trees(nTip, sample(3:6, 1), moves = 3), edge_raw_splits,
                     nTip = nTip, flip = TRUE, junk = TRUE)
    splits[[1]] <- rbind(splits[[1]], sides_raw(list(2, nTip), nTip))
    list(nTip = nTip, splits = splits)
  })
  set.seed(11)
  two_bases <- lapply(c(9L, 14L, 20L, 27L, 30L, 24L), function(nTip) {
    trees <- c(rearranged_trees(nTip, 3, moves = 2), rearranged_trees(nTip, 2, moves = 2))
    list(nTip = nTip, splits = lapply(trees, edge_raw_splits, nTip = nTip, flip = TRUE))
  })
  c(one_base, two_bases)
}
