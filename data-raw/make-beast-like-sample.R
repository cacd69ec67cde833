# Writes inst/extdata/beast-like-sample.trees: a concentrated rooted,
# ultrametric sample of 200 trees on 12 taxa, written as BEAST writes its
# tree logs (NEXUS with a TRANSLATE table, trees named STATE_<generation>).
# The trees are one coalescent tree whose node heights wander around their
# values and whose topology, in about a third of the samples, is a few
# nearest-neighbour interchanges away, so that clades have intermediate
# credibilities and node heights have intervals worth drawing.
# Run by hand from the checkout (needs r-cran-ape and r-cran-phangorn):
#   Rscript data-raw/make-beast-like-sample.R
set.seed(26)
n <- 12
taxa <- sprintf("taxon%02d", seq_len(n))
base <- ape::rcoal(n, tip.label = taxa)
base_height <- max(ape::node.depth.edgelength(base))

# The tree with the given height of each inner node (tips at 0) as lengths;
# a parent below its child is lifted just above it.
with_heights <- function(tree, height) {
  tree <- ape::reorder.phylo(tree, "postorder")
  for (r in seq_len(nrow(tree$edge))) {
    p <- tree$edge[r, 1]; c <- tree$edge[r, 2]
    height[p] <- max(height[p], height[c] * 1.02 + 1e-3)
  }
  tree$edge.length <- height[tree$edge[, 1]] - height[tree$edge[, 2]]
  tree
}

sample_tree <- function() {
  tree <- if (runif(1) < 0.35) phangorn::rNNI(base, sample(1:2, 1)) else base
  # each inner node's height from the share of the tips below it, with noise
  below <- vapply(seq_len(n + tree$Nnode), function(v)
    if (v <= n) 1L else length(ape::extract.clade(tree, v)$tip.label), 0L)
  height <- numeric(n + tree$Nnode)
  inner <- n + seq_len(tree$Nnode)
  height[inner] <- base_height * ((below[inner] - 1) / (n - 1))^0.8 *
    exp(rnorm(tree$Nnode, 0, 0.15))
  with_heights(tree, height)
}

trees <- replicate(200, sample_tree(), simplify = FALSE)
newick <- vapply(trees, function(tree) {
  tree$tip.label <- as.character(match(tree$tip.label, taxa))
  ape::write.tree(tree, digits = 8)
}, "")
writeLines(c("#NEXUS", "", "Begin taxa;", sprintf("\tDimensions ntax=%d;", n), "\t\tTaxlabels",
             paste0("\t\t\t", taxa), "\t\t\t;", "End;", "Begin trees;", "\tTranslate",
             paste0("\t\t   ", seq_len(n), " ", taxa, c(rep(",", n - 1), "")), ";",
             sprintf("tree STATE_%d = %s", (seq_along(newick) - 1) * 10000, newick),
             "End;"), "inst/extdata/beast-like-sample.trees")
