# Every consensus method on the example trees shipped with the package (100
# rooted bootstrap-like trees on 30 labelled tips): each tree printed as
# labelled Newick with the support of its nodes, and three of them drawn side
# by side into a PNG.
library(Palvetra)
path <- system.file("extdata", "example-trees.nwk", package = "Palvetra")
trees <- ape::read.tree(path)
cat(sprintf("%d trees on %d tips from %s\n\n", length(trees),
            length(trees[[1]]$tip.label), path))

# The local consensus is exact and exponential in the tips: it gets the first
# 12 tips of the first tree.
few <- lapply(trees, ape::keep.tip, tip = trees[[1]]$tip.label[1:12])
methods <- list(
  "greedy" = function() greedy_consensus(trees),
  "loose" = function() loose_consensus(trees),
  "majority-rule-plus" = function() majority_plus_consensus(trees),
  "frequency difference" = function() frequency_difference_consensus(trees),
  "Adams" = function() adams_consensus(trees),
  "R*" = function() rstar_consensus(trees),
  "local (12 tips)" = function() local_consensus(few),
  "quartet" = function() quartet_consensus(trees),
  "transfer" = function() transfer_consensus(trees)
)

labelled_newick <- function(tree) {
  tree$node.label <- formatC(tree$node.label, format = "f", digits = 2)
  ape::write.tree(tree)
}

results <- list()
for (name in names(methods)) {
  tree <- tryCatch(methods[[name]](), error = function(e) e)
  if (inherits(tree, "error")) {
    cat(sprintf("%s consensus: %s\n\n", name, conditionMessage(tree)))
    next
  }
  results[[name]] <- tree
  cat(sprintf("%s consensus (%d inner nodes):\n%s\n\n", name, tree$Nnode,
              labelled_newick(tree)))
}

shown <- intersect(c("greedy", "majority-rule-plus", "transfer"), names(results))
# Outside the session's own temporary folder, which goes when R ends.
png_path <- file.path(dirname(tempdir()), "palvetra-consensus.png")
grDevices::png(png_path, width = 1800, height = 800, res = 110)
graphics::par(mfrow = c(1, length(shown)), mar = c(1, 1, 2, 1))
for (name in shown) {
  tree <- results[[name]]
  ape::plot.phylo(tree, main = paste(name, "consensus"), cex = 0.8,
                  no.margin = FALSE)
  ape::nodelabels(formatC(tree$node.label, format = "f", digits = 2),
                  frame = "none", adj = c(1.1, -0.4), cex = 0.65, col = "blue")
}
invisible(grDevices::dev.off())
cat("Plot of the", paste(shown, collapse = ", "), "consensus trees:", png_path, "\n")

# The pictures of a posterior, for the two MrBayes runs shipped with the
# package (a quarter of each run dropped as burn-in).
runs <- system.file("extdata", c("mrbayes-posterior.run1.t", "mrbayes-posterior.run2.t"),
                    package = "Palvetra")
pictures <- file.path(dirname(tempdir()), "palvetra-pictures")
dir.create(pictures, showWarnings = FALSE)
draw <- function(name, expr) {
  path <- file.path(pictures, paste0(name, ".png"))
  grDevices::png(path, width = 900, height = 800, res = 110)
  force(expr)
  invisible(grDevices::dev.off())
  path
}
posterior <- c(read_trees(runs[1], burnin = 0.25), read_trees(runs[2], burnin = 0.25))
drawn <- c(
  draw("split-frequencies", plot_split_frequencies(runs, burnin = 0.25)),
  draw("asdsf-trace", plot_asdsf_trace(runs, burnin = 0.25)),
  draw("tree-space", plot_tree_space(runs, burnin = 0.25)),
  draw("consensus", plot_consensus(greedy_consensus(posterior),
                                   main = "greedy consensus of the posterior")))
cat("\nPictures of the MrBayes posterior:\n", paste0("  ", drawn, "\n"), sep = "")
