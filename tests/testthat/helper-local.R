# Rooted triplets and the fewest resolved triplets of a tree that displays a
# given set, written from the definitions, to check the local consensus.

# Triplets xy|z (x < y) displayed by a tree given by its clusters: some
# cluster holds x and y but not z. One key "x,y|z" per triplet.
cluster_triplets <- function(clusters, nTip) {
  if (!length(clusters) || nTip < 3) return(character(0))
  member <- t(vapply(clusters, function(tips) seq_len(nTip) %in% tips,
                     logical(nTip)))
  triples <- expand.grid(x = seq_len(nTip), y = seq_len(nTip), z = seq_len(nTip))
  triples <- triples[triples$x < triples$y & triples$z != triples$x &
                       triples$z != triples$y, ]
  shown <- vapply(seq_len(nrow(triples)), function(i) {
    any(member[, triples$x[i]] & member[, triples$y[i]] & !member[, triples$z[i]])
  }, TRUE)
  with(triples[shown, ], paste0(x, ",", y, "|", z))
}

edge_triplets <- function(edge, nTip) cluster_triplets(edge_clusters(edge, nTip), nTip)

newick_triplets <- function(text, nTip) {
  cluster_triplets(lapply(newick_clusters(text), key_tips), nTip)
}

# Triplets displayed by every tree of the list.
unanimous_triplet_keys <- function(edges, nTip) {
  if (!length(edges)) return(character(0))
  Reduce(intersect, lapply(edges, edge_triplets, nTip = nTip))
}

# Every partition of 1..k into blocks, one row per partition, entry j the
# block of element j (restricted growth strings).
set_partitions <- function(k) {
  rows <- matrix(1L, 1, 1)
  if (k == 1) return(rows)
  for (j in 2:k) {
    grown <- lapply(seq_len(nrow(rows)), function(i) {
      labels <- seq_len(max(rows[i, ]) + 1L)
      cbind(matrix(rows[i, ], length(labels), ncol(rows), byrow = TRUE), labels)
    })
    rows <- do.call(rbind, grown)
  }
  unname(rows)
}

# The fewest resolved triplets of a rooted tree on the tips 1..nTip that
# displays every triplet in `keys`, Inf when no tree does. A rooted tree on
# a tip set S is a partition of S into two or more blocks with a rooted tree
# on each; it displays xy|z (all in S) when x and y share a block B and z is
# outside B, or all three lie in B and B's tree displays it. So a required
# triplet rules out the partitions that separate x from y, and a block B
# contributes its |B|(|B|-1)/2 * (|S|-|B|) triplets plus those of its tree.
fewest_resolved_triplets <- function(keys, nTip) {
  parts <- strsplit(keys, "[,|]")
  req <- matrix(as.integer(unlist(parts)), ncol = 3, byrow = TRUE)
  partitions <- lapply(seq_len(nTip), set_partitions)
  memo <- new.env()
  best <- function(tips) {
    k <- length(tips)
    if (k <= 2) return(0)
    key <- paste(tips, collapse = ",")
    if (!is.null(memo[[key]])) return(memo[[key]])
    inside <- req[req[, 1] %in% tips & req[, 2] %in% tips & req[, 3] %in% tips, , drop = FALSE]
    p <- partitions[[k]]
    p <- p[apply(p, 1, max) >= 2, , drop = FALSE]
    keep <- rep(TRUE, nrow(p))
    for (r in seq_len(nrow(inside))) {
      keep <- keep & p[, match(inside[r, 1], tips)] == p[, match(inside[r, 2], tips)]
    }
    p <- p[keep, , drop = FALSE]
    value <- Inf
    for (i in seq_len(nrow(p))) {
      total <- 0
      for (b in unique(p[i, ])) {
        block <- tips[p[i, ] == b]
        total <- total + length(block) * (length(block) - 1) / 2 * (k - length(block)) +
          best(block)
        if (total >= value) break
      }
      value <- min(value, total)
    }
    memo[[key]] <- value
    value
  }
  best(seq_len(nTip))
}

# The tip numbers a Newick text holds, in text order.
newick_tips <- function(text) {
  as.integer(regmatches(text, gregexpr("[0-9]+", text))[[1]])
}
