# Tree space on larger trees: pairs made of small independent parts, and
# the geodesic's length from its characterisation part by part.

# min sum (||A_i|| + ||B_i||)^2 over ordered partitions (A_1, B_1), ...,
# (A_k, B_k) of the splits of a (lengths a) and b (lengths b) with
# non-decreasing ratios ||A_i|| / ||B_i|| in which every A split comes no
# later than each B split it conflicts with (conflict[i, j]).
brute_ratio_sum <- function(a, b, conflict) {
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
      if (length(ib) && any(conflict[setdiff(leftA, ia), ib])) next
      na <- sqrt(sum(a[ia]^2)); nb <- sqrt(sum(b[ib]^2))
      ratio <- if (nb == 0) Inf else na / nb
      if (ratio < lastRatio) next
      place(setdiff(leftA, ia), setdiff(leftB, ib), ratio, sum + (na + nb)^2)
    }
  }
  place(seq_along(a), seq_along(b), 0, 0)
  best
}

# The distance as the characterisation gives it, with the problem cut at
# the common splits: a split of one tree only belongs to the smallest common
# split holding it (or to none), and each part is brute-forced on its own.
reference_parts_distance <- function(x, y) {
  a <- split_lengths(x); b <- split_lengths(y)
  shared <- intersect(names(a), names(b))
  fixed <- sum((a[shared] - b[shared])^2) + sum((x$leaf - y$leaf)^2)
  commonTips <- lapply(shared, key_tips)
  part_of <- function(key) {
    tips <- key_tips(key)
    holds <- vapply(commonTips, function(c) all(tips %in% c), NA)
    if (!any(holds)) return("")
    shared[holds][which.min(lengths(commonTips)[holds])]
  }
  a <- a[setdiff(names(a), shared)]; b <- b[setdiff(names(b), shared)]
  partA <- vapply(names(a), part_of, ""); partB <- vapply(names(b), part_of, "")
  total <- fixed
  for (p in union(partA, partB)) {
    pa <- a[partA == p]; pb <- b[partB == p]
    conflict <- matrix(FALSE, length(pa), length(pb))
    for (i in seq_along(pa)) for (j in seq_along(pb))
      conflict[i, j] <- !compatible(key_tips(names(pa)[i]), key_tips(names(pb)[j]))
    total <- total + brute_ratio_sum(pa, pb, conflict)
  }
  sqrt(total)
}

# Two trees on many tips that differ only inside small clades: a random
# backbone joins groups of 3 to `largest` tips (tip 1 alone), and each tree
# resolves every group on its own. Every group is a common split, so the
# geodesic has a part per group with at most largest - 2 splits a side.
# Lengths are random, a share of them 1 (ties); a share of the groups'
# own splits is 0 (polytomies), the others stay common to both trees.
grouped_bhv_pair <- function(nGroups, largest = 6, ties = 0.2, zeros = 0.1) {
  size <- sample(3:largest, nGroups, replace = TRUE)
  tips <- split(seq_len(sum(size)) + 1L, rep(seq_len(nGroups), size))
  nTip <- sum(size) + 1L
  # backbone over group 1 = tip 1 and the groups 2..nGroups + 1
  backbone <- lapply(edge_split_sides(random_tree(nGroups + 1L), nGroups + 1L),
                     function(g) unlist(tips[g - 1L]))
  inner <- function() {
    unlist(lapply(tips, function(t) {
      clusters <- edge_clusters(random_tree(length(t)), length(t))
      lapply(Filter(function(c) length(c) < length(t), clusters), function(c) t[c])
    }), recursive = FALSE)
  }
  tree <- function() {
    fixed <- c(backbone, unname(tips[lengths(tips) <= nTip - 2]))
    own <- inner()
    sides <- c(fixed, own)
    lengths <- runif(length(sides), 0.05, 2)
    lengths[runif(length(sides)) < ties] <- 1
    lengths[length(fixed) + which(runif(length(own)) < zeros)] <- 0
    bhv_triple(sides, nTip, lengths = lengths)
  }
  list(tree(), tree())
}

# A triple with every length times 2^k (exact in floating point).
scaled_triple <- function(x, k, splits = TRUE, leaves = TRUE) {
  if (splits) x$lengths <- x$lengths * 2^k
  if (leaves) x$leaf <- x$leaf * 2^k
  x
}
