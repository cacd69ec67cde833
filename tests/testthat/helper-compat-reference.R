# The loose and majority-rule-plus consensus written from their definitions,
# on clusters as rows of a tip-membership matrix.

# Non-trivial clusters (2 to nTip - 1 tips) of one tree, without repeats.
nontrivial_tree_clusters <- function(edge, nTip) {
  clusters <- edge_clusters(edge, nTip)
  sizes <- lengths(clusters)
  unique(vapply(clusters, cluster_key, "")[sizes >= 2 & sizes < nTip])
}

# One row per cluster key, 1 for the tips it holds.
tip_membership_rows <- function(keys, nTip) {
  m <- matrix(0, length(keys), nTip)
  for (i in seq_along(keys)) m[i, key_tips(keys[[i]])] <- 1
  m
}

# [i, j]: row i of a and row j of b are nested or disjoint.
pairwise_compatibility <- function(a, b) {
  shared <- a %*% t(b)
  shared == 0 | shared == rowSums(a) | sweep(shared, 2, rowSums(b), `==`)
}

# For every candidate cluster: the trees containing it and the trees with
# a cluster incompatible with it.
cluster_support_counts <- function(edges, nTip) {
  per_tree <- lapply(edges, nontrivial_tree_clusters, nTip = nTip)
  keys <- sort(unique(unlist(per_tree)))
  if (!length(keys)) return(data.frame(key = character(0), present = integer(0), against = integer(0)))
  cand <- tip_membership_rows(keys, nTip)
  present <- integer(length(keys))
  against <- integer(length(keys))
  for (tree in per_tree) {
    present <- present + (keys %in% tree)
    if (length(tree)) {
      clash <- !pairwise_compatibility(cand, tip_membership_rows(tree, nTip))
      against <- against + (rowSums(clash) > 0)
    }
  }
  data.frame(key = keys, present = present, against = against)
}

# Clusters of some input tree compatible with every input tree.
reference_loose <- function(edges, nTip) {
  s <- cluster_support_counts(edges, nTip)
  s$key[s$against == 0]
}

# Clusters of the input trees contained in more trees than contradict them.
reference_majority_plus <- function(edges, nTip) {
  s <- cluster_support_counts(edges, nTip)
  s$key[s$present > s$against]
}

# Tips of a Newick text, in the order written.
newick_tip_order <- function(text) {
  as.integer(regmatches(text, gregexpr("[0-9]+", text))[[1]])
}

# Every inner node of a Newick text except the root, repeats kept.
newick_inner_clusters <- function(text) {
  edge <- edge_from_newick(text)
  vapply(edge_clusters(edge, min(edge[, 1]) - 1L), cluster_key, "")
}

# Newick text of an edge matrix, children in row order.
newick_in_row_order <- function(edge) {
  kids <- split(edge[, 2], factor(edge[, 1], levels = seq_len(max(edge))))
  write <- function(v) {
    if (!length(kids[[v]])) return(as.character(v))
    paste0("(", paste(vapply(kids[[v]], write, ""), collapse = ","), ")")
  }
  write(edge[1, 1])
}

# Checks a consensus method against a definition on random tree sets that
# share a base tree, so that clusters repeat and conflict.
expect_cluster_sets_as_defined <- function(method, reference, sets = 80) {
  for (i in seq_len(sets)) {
    nTip <- sample(4:40, 1)
    trees <- rearranged_trees(nTip, sample(2:15, 1), moves = sample(1:4, 1),
                              collapse = runif(1, 0, 0.4))
    result <- call_palvetra(method, trees, nTip)
    label <- paste("random set", i, "on", nTip, "tips")
    expect_identical(newick_clusters(result), sort(reference(trees, nTip)), label = label)
    expect_identical(sort(newick_tip_order(result)), seq_len(nTip), label = label)
    expect_false(anyDuplicated(newick_inner_clusters(result)) > 0, label = label)
  }
}

# An edge matrix whose node numbers look sound but which is mostly no tree:
# inner nodes may form cycles away from the root, stand apart, or have no
# children, and rows come in any order after the root's first row.
checked_non_tree_matrix <- function(nTip) {
  inner <- nTip + seq_len(sample(nTip + 2, 1))
  root <- inner[1]
  par <- integer(max(inner))
  for (v in seq_along(par)[-root]) {
    others <- setdiff(inner, v)
    if (v <= nTip || runif(1) < 0.85) par[v] <- others[sample.int(length(others), 1)]
  }
  if (!any(par == root)) par[sample.int(nTip, 1)] <- root
  rows <- cbind(par, seq_along(par))[par > 0, , drop = FALSE]
  rows <- rows[sample.int(nrow(rows)), , drop = FALSE]
  first <- which(rows[, 1] == root)[1]
  rows <- rows[c(first, setdiff(seq_len(nrow(rows)), first)), , drop = FALSE]
  storage.mode(rows) <- "integer"
  unname(rows)
}

# Lists mixing such matrices with trees give a Newick text or an R error,
# never a crash; returns the error messages met.
non_tree_error_messages <- function(method, sets = 300) {
  messages <- character(0)
  for (i in seq_len(sets)) {
    nTip <- sample(1:8, 1)
    trees <- lapply(seq_len(sample(4, 1)), function(j) {
      if (runif(1) < 0.6 || nTip < 3) checked_non_tree_matrix(nTip) else random_tree(nTip)
    })
    result <- tryCatch(call_palvetra(method, trees, nTip),
                       error = function(e) conditionMessage(e))
    if (!grepl("^[(0-9]", result)) messages <- union(messages, result)
  }
  messages
}
