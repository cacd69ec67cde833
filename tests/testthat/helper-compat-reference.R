# The loose and majority-rule-plus consensus written from their definitions,
# on clusters as rows of a tip-membership matrix.

# Non-trivial clusters (2 to nTip - 1 tips) of one tree, without repeats.
tree_clusters <- function(edge, nTip) {
  keys <- vapply(edge_clusters(edge, nTip), cluster_key, "")
  sizes <- vapply(edge_clusters(edge, nTip), length, 0L)
  unique(keys[sizes >= 2 & sizes < nTip])
}

membership <- function(keys, nTip) {
  m <- matrix(0, length(keys), nTip)
  for (i in seq_along(keys)) m[i, key_tips(keys[[i]])] <- 1
  m
}

# compatible[i, j]: cluster i of a and cluster j of b are nested or disjoint.
compatibility <- function(a, b) {
  shared <- a %*% t(b)
  shared == 0 | shared == rowSums(a) | sweep(shared, 2, rowSums(b), `==`)
}

# For every candidate cluster: the trees containing it and the trees with
# a cluster incompatible with it.
cluster_support <- function(edges, nTip) {
  per_tree <- lapply(edges, tree_clusters, nTip = nTip)
  keys <- sort(unique(unlist(per_tree)))
  if (!length(keys)) return(data.frame(key = character(0), present = integer(0), against = integer(0)))
  cand <- membership(keys, nTip)
  present <- integer(length(keys))
  against <- integer(length(keys))
  for (tree in per_tree) {
    present <- present + (keys %in% tree)
    if (length(tree)) {
      clash <- !compatibility(cand, membership(tree, nTip))
      against <- against + (rowSums(clash) > 0)
    }
  }
  data.frame(key = keys, present = present, against = against)
}

# Clusters of some input tree compatible with every input tree.
reference_loose <- function(edges, nTip) {
  s <- cluster_support(edges, nTip)
  s$key[s$against == 0]
}

# Clusters of the input trees contained in more trees than contradict them.
reference_majority_plus <- function(edges, nTip) {
  s <- cluster_support(edges, nTip)
  s$key[s$present > s$against]
}

# Tips of a Newick text, in the order written.
newick_tips <- function(text) {
  as.integer(regmatches(text, gregexpr("[0-9]+", text))[[1]])
}

# Every inner node of a Newick text except the root, repeats kept.
newick_cluster_list <- function(text) {
  edge <- edge_from_newick(text)
  vapply(edge_clusters(edge, min(edge[, 1]) - 1L), cluster_key, "")
}

# Newick text of an edge matrix, children in row order.
newick_from_edge <- function(edge) {
  kids <- split(edge[, 2], factor(edge[, 1], levels = seq_len(max(edge))))
  write <- function(v) {
    if (!length(kids[[v]])) return(as.character(v))
    paste0("(", paste(vapply(kids[[v]], write, ""), collapse = ","), ")")
  }
  write(edge[1, 1])
}

# Checks a consensus method against a definition on random tree sets that
# share a base tree, so that clusters repeat and conflict.
expect_matches_definition <- function(method, reference, sets = 80) {
  for (i in seq_len(sets)) {
    nTip <- sample(4:40, 1)
    trees <- rearranged_trees(nTip, sample(2:15, 1), moves = sample(1:4, 1),
                              collapse = runif(1, 0, 0.4))
    result <- call_palvetra(method, trees, nTip)
    label <- paste("random set", i, "on", nTip, "tips")
    expect_identical(newick_clusters(result), sort(reference(trees, nTip)), label = label)
    expect_identical(sort(newick_tips(result)), seq_len(nTip), label = label)
    expect_false(anyDuplicated(newick_cluster_list(result)) > 0, label = label)
  }
}

# An edge matrix that passes the input check without being a tree: inner
# nodes may form cycles away from the root, stand apart, or have no
# children, and rows come in any order after the root's first row.
odd_edge_matrix <- function(nTip) {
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
odd_input_messages <- function(method, sets = 300) {
  messages <- character(0)
  for (i in seq_len(sets)) {
    nTip <- sample(1:8, 1)
    trees <- lapply(seq_len(sample(4, 1)), function(j) {
      if (runif(1) < 0.6 || nTip < 3) odd_edge_matrix(nTip) else random_tree(nTip)
    })
    result <- tryCatch(call_palvetra(method, trees, nTip),
                       error = function(e) conditionMessage(e))
    if (!grepl("^[(0-9]", result)) messages <- union(messages, result)
  }
  messages
}
