# Turning the user's trees into what the native routines read.

# The trees an exported function was given, as the list the native reader
# takes: a multiPhylo or a list of phylo as it is, or the trees of a Newick
# or NEXUS file. Each element is checked natively.
tree_list <- function(trees, caller) {
  if (is.character(trees) && length(trees) == 1L && !is.na(trees))
    trees <- tryCatch(read_trees(trees), error = function(e)
      stop(caller, ": ", sub("^read_trees: ", "", conditionMessage(e)), call. = FALSE))
  if (inherits(trees, "phylo"))
    stop(caller, ": give at least one tree as a multiPhylo or a list of ",
         "phylo objects, not a single phylo", call. = FALSE)
  if (!is.list(trees) || is.data.frame(trees) || length(trees) == 0L)
    stop(caller, ": give at least one tree as a multiPhylo or a list of ",
         "phylo objects", call. = FALSE)
  trees
}

# A multiPhylo, a list of phylo, anything ape's readers return for several
# trees, or the name of a Newick or NEXUS file (read with read_trees), as a
# plain list of phylo. `caller` names the function in errors.
as_phylo_list <- function(trees, caller) {
  if (is.character(trees) && length(trees) == 1L) trees <- read_trees(trees)
  if (inherits(trees, "phylo"))
    stop(caller, ": give at least one tree as a multiPhylo or a list of ",
         "phylo objects, not a single phylo", call. = FALSE)
  if (inherits(trees, "multiPhylo")) trees <- unclass(trees)
  if (!is.list(trees) || length(trees) == 0L)
    stop(caller, ": give at least one tree as a multiPhylo or a list of ",
         "phylo objects", call. = FALSE)
  for (i in seq_along(trees)) {
    if (!inherits(trees[[i]], "phylo"))
      stop(caller, ": tree ", i, " is not a phylo object", call. = FALSE)
  }
  # A multiPhylo may keep its labels once, in the attribute "TipLabel".
  shared <- attr(trees, "TipLabel")
  if (!is.null(shared))
    trees <- lapply(trees, function(tr) { tr$tip.label <- shared; tr })
  trees
}

# Checks that every tree carries the same set of distinct tip labels and
# renumbers each tree's tips to the first tree's label order. Returns the
# trees and that order.
match_tip_labels <- function(trees, caller) {
  labels <- trees[[1L]]$tip.label
  n <- length(labels)
  for (i in seq_along(trees)) {
    tr <- trees[[i]]
    own <- tr$tip.label
    # tree 1's own check covers a label order it shares
    if (i > 1L && identical(own, labels)) next
    number <- match(own, labels)
    if (length(own) != n || anyNA(number) || anyDuplicated(number)) {
      dup <- own[duplicated(own)]
      if (length(dup))
        stop(caller, ": tree ", i, " has the tip label \"", dup[1L],
             "\" more than once", call. = FALSE)
      missing <- setdiff(labels, own)
      if (length(missing))
        stop(caller, ": tree ", i, " lacks the tip label \"", missing[1L],
             "\" of tree 1", call. = FALSE)
      extra <- setdiff(own, labels)
      stop(caller, ": tree ", i, " has the tip label \"", extra[1L],
           "\" that tree 1 lacks", call. = FALSE)
    }
    # the labels of tree 1 in another order: renumber the tips
    if (i > 1L) {
      tip <- tr$edge <= n
      tr$edge[tip] <- number[tr$edge[tip]]
      tr$tip.label <- labels
      trees[[i]] <- tr
    }
  }
  list(trees = trees, labels = labels)
}

# Whether a tree has an inner node with a single child.
has_single_child <- function(tree) {
  any(tabulate(tree$edge[, 1L]) == 1L)
}

# What the edge-matrix routines read: the trees as edge matrices in preorder
# with tips numbered in the first tree's label order and single-child nodes
# collapsed, rooted as asked. `rooted = NULL` takes each tree's root when
# every tree is rooted (ape::is.rooted) and roots them at the first tip
# otherwise.
edge_input <- function(trees, caller, rooted = NULL) {
  matched <- match_tip_labels(as_phylo_list(trees, caller), caller)
  trees <- matched$trees
  n <- length(matched$labels)
  if (n < 2L)
    stop(caller, ": the trees need at least two tips", call. = FALSE)
  single <- vapply(trees, has_single_child, NA)
  if (any(single)) trees[single] <- lapply(trees[single], ape::collapse.singles)
  if (is.null(rooted)) {
    rooted <- all(vapply(trees, ape::is.rooted, NA))
  } else if (!is.logical(rooted) || length(rooted) != 1L || is.na(rooted)) {
    stop(caller, ": rooted must be TRUE, FALSE or NULL", call. = FALSE)
  }
  edges <- lapply(trees, function(tr) ape::reorder.phylo(tr, "cladewise")$edge)
  # Rooted again at the node next to tip 1, so that clusters are splits.
  if (!rooted && n > 2L)
    edges <- .Call("_Palvetra_rootAtFirstTipCpp", edges, n, PACKAGE = "Palvetra")
  list(edges = edges, labels = matched$labels, n = n, rooted = rooted)
}
