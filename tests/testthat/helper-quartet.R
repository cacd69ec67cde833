# Quartet consensus written from its definitions, to check the native one.
# Sides are logical vectors over tips 1..nTip (TRUE = marked), as in
# helper-transfer.R.

quartet <- function(splits, nTip, majority = FALSE, greedy = FALSE, best = FALSE) {
  call_palvetra("cpp_quartet_consensus", splits, nTip, majority, greedy, best)
}

quartet_tally <- function(splits, nTip) {
  call_palvetra("quartet_tally_for_tests", splits, nTip)
}

# All quartets a < b < c < d as the rows of a 4-column matrix, in
# lexicographic order.
all_quartets <- function(nTip) t(utils::combn(nTip, 4))

# State of each quartet (rows of qs) under one side: 3 for ab|cd, 2 for
# ac|bd, 1 for ad|bc, 0 when the side does not separate two tips from two.
quartet_states <- function(side, qs) {
  s <- matrix(side[qs], ncol = 4)
  ifelse(rowSums(s) != 2, 0L,
         ifelse(s[, 1] == s[, 2], 3L, ifelse(s[, 1] == s[, 3], 2L, 1L)))
}

# For every tree, the state of the first row that resolves each quartet;
# counts per quartet (rows) and state 0..3 (columns).
reference_tally <- function(splitList, nTip) {
  qs <- all_quartets(nTip)
  out <- matrix(0L, nrow(qs), 4)
  for (m in splitList) {
    state <- integer(nrow(qs))
    for (side in raw_sides(m, nTip)) {
      open <- state == 0L
      state[open] <- quartet_states(side, qs[open, , drop = FALSE])
    }
    out[cbind(seq_along(state), state + 1L)] <- out[cbind(seq_along(state), state + 1L)] + 1L
  }
  out
}

# Total disagreement over quartets and trees of a compatible selection of
# sides: 0 for equal states, 1 when one of the two is 0, 2 otherwise.
quartet_disagreement <- function(tally, sides, nTip) {
  qs <- all_quartets(nTip)
  sel <- integer(nrow(qs))
  for (side in sides) sel <- pmax(sel, quartet_states(side, qs))
  d <- outer(0:3, 0:3, function(x, y) ifelse(x == y, 0, ifelse(x == 0 | y == 0, 1, 2)))
  sum(tally * d[sel + 1L, ])
}

# Sides of the pooled splits of a result.
result_sides <- function(res, nTip) raw_sides(res$raw_splits, nTip)

sides_compatible <- function(x, y) {
  !(any(x & y) && any(x & !y) && any(!x & y) && any(!x & !y))
}

# Disagreement after each move the search may make from `selected` (drop a
# selected split; add one compatible with all selected while fewer than
# nTip - 3 are selected), NA where a split allows none.
quartet_move_disagreements <- function(tally, sides, selected, nTip) {
  vapply(seq_along(sides), function(i) {
    if (selected[i]) {
      after <- selected
      after[i] <- FALSE
    } else {
      fits <- all(vapply(sides[selected], sides_compatible, TRUE, y = sides[[i]]))
      if (!fits || sum(selected) >= nTip - 3) return(NA_real_)
      after <- selected
      after[i] <- TRUE
    }
    quartet_disagreement(tally, sides[after], nTip)
  }, 0)
}

# Random split lists: copies of one tree with a few SPR moves and collapsed
# edges, rows in random order and flipped at random, and in some trees a
# random row or two crossing the others (placed anywhere among the rows).
random_split_list <- function(nTip, nTrees, crossing = 0.3) {
  edges <- rearranged_trees(nTip, nTrees)
  lapply(edges, function(e) {
    sides <- lapply(edge_clusters(e, nTip), tip_side, nTip = nTip)
    if (runif(1) < crossing) {
      for (k in seq_len(sample(2, 1))) {
        extra <- runif(nTip) < 0.5
        sides <- append(sides, list(extra), after = sample(0:length(sides), 1))
      }
    }
    raw_splits(sides[sample(length(sides))], nTip, flip = TRUE, junk = TRUE)
  })
}

# Splits with pairwise distinct tree counts, so the visit order by count is
# unambiguous: K random splits, split k listed by the first c_k of K trees
# (c a permutation of 1..K); rows in random order, so trees cross.
distinct_count_splits <- function(nTip, K) {
  keys <- character(0)
  sides <- list()
  while (length(sides) < K) {
    side <- runif(nTip) < 0.5
    if (side[1]) side <- !side
    key <- paste(as.integer(side), collapse = "")
    if (min(sum(side), nTip - sum(side)) < 2 || key %in% keys) next
    keys <- c(keys, key)
    sides[[length(sides) + 1]] <- side
  }
  c_k <- sample(K)
  trees <- lapply(seq_len(K), function(t) {
    listed <- which(c_k >= t)
    raw_splits(sides[listed[sample(length(listed))]], nTip, flip = TRUE)
  })
  list(trees = trees, sides = sides, counts = c_k)
}

# The local search by brute force over the disagreement: visit splits by
# decreasing count; first improvement takes the first move that lowers it,
# best improvement the move that lowers it most (the earliest of equals).
# Sides and counts in pool order; the start must be compatible.
reference_quartet_search <- function(tally, sides, counts, nTip, start, best) {
  selected <- start
  visit <- order(-counts)
  repeat {
    now <- quartet_disagreement(tally, sides[selected], nTip)
    gain <- (now - quartet_move_disagreements(tally, sides, selected, nTip))[visit]
    pick <- if (best) which.max(gain) else which(gain > 0)[1]
    if (!length(pick) || is.na(pick) || gain[pick] <= 0) return(selected)
    n <- visit[pick]
    selected[n] <- !selected[n]
  }
}
