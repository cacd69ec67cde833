# Tree samples written to files, for the tests of the functions that read
# samples from their files.

sample_file <- function(trees, ext = ".tre") {
  f <- tempfile(fileext = ext)
  ape::write.tree(trees, f)
  f
}

# Trees on the same tips drawn near a few shapes, so that clusters repeat.
posterior_like <- function(n_trees, n_tip, rooted = TRUE, seed = 1) {
  set.seed(seed)
  shapes <- ape::rmtree(3, n_tip, rooted = rooted)
  trees <- lapply(seq_len(n_trees), function(i) {
    tr <- shapes[[sample(3, 1)]]
    if (runif(1) < 0.5) tr <- ape::rtree(n_tip, rooted = rooted, tip.label = tr$tip.label)
    tr$edge.length <- round(runif(nrow(tr$edge)), 4)
    tr
  })
  class(trees) <- "multiPhylo"
  trees
}

# The trees a burn-in (count or fraction, rounded down) leaves of a run.
after_burnin <- function(trees, burnin) {
  dropped <- if (burnin >= 1) burnin else floor(burnin * length(trees))
  trees[setdiff(seq_along(trees), seq_len(dropped))]
}

# Ten rooted trees on t1..t8 and then ten unrooted ones.
rooted_then_unrooted <- function(seed) {
  set.seed(seed)
  trees <- c(ape::rmtree(10, 8, rooted = TRUE), ape::rmtree(10, 8, rooted = FALSE))
  trees <- lapply(trees, function(tr) { tr$tip.label <- paste0("t", 1:8); tr })
  class(trees) <- "multiPhylo"
  trees
}
