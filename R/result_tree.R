# Turning what the routines return into labelled ape trees with support.

# A phylo from Newick text of tip numbers, its tips renumbered so that tip i
# is labels[i]; ape's reader numbers the inner nodes in preorder.
newick_phylo <- function(newick, labels, caller) {
  if (!nzchar(newick))
    stop(caller, ": no tree displays what the input trees agree on",
         call. = FALSE)
  tree <- ape::read.tree(text = paste0(newick, ";"))
  n <- length(labels)
  number <- as.integer(tree$tip.label)
  edge <- tree$edge
  tip <- edge <= n
  edge[tip] <- number[edge[tip]]
  tree$edge <- edge
  tree$tip.label <- labels
  tree
}

# node.label: for each inner node, the proportion of input trees holding its
# cluster (its split when `splits`).
with_support <- function(tree, input, splits) {
  count <- .Call("_Palvetra_cladeSupportCpp", input$edges, input$n,
                 tree$edge, splits, PACKAGE = "Palvetra")
  tree$node.label <- count / length(input$edges)
  tree
}

# The labelled consensus tree of a cluster method's Newick result. For
# trees rooted next to tip 1, a two-child root (tip 1 beside all the other
# tips, a split no tree can lack) goes, so that the result is unrooted.
cluster_result <- function(newick, input, caller) {
  tree <- newick_phylo(newick, input$labels, caller)
  if (!input$rooted && ape::is.rooted(tree))
    tree <- ape::reorder.phylo(ape::unroot(tree), "cladewise")
  with_support(tree, input, splits = !input$rooted)
}
