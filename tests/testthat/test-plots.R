# The pictures draw into a device without error and return what they drew.

posterior_runs <- function() {
  system.file("extdata", c("mrbayes-posterior.run1.t", "mrbayes-posterior.run2.t"),
              package = "Palvetra")
}

# Draws `expr` into a throwaway PNG device and returns its value.
drawn <- function(expr) {
  path <- tempfile(fileext = ".png")
  grDevices::png(path, width = 900, height = 700)
  on.exit({
    grDevices::dev.off()
    unlink(path)
  })
  force(expr)
}

test_that("split frequencies of two and three runs are the table's, with its ASDSF", {
  runs <- posterior_runs()
  shown <- drawn(plot_split_frequencies(runs, burnin = 0.25, min_frequency = 0.1))
  table <- split_frequencies(runs, burnin = 0.25)
  expect_identical(shown$frequencies, table[table$max >= 0.1, ])
  expect_equal(shown$asdsf, asdsf(runs, burnin = 0.25, min_frequency = 0.1))
  trees <- read_trees(runs[1])
  three <- list(a = trees[1:60], b = trees[61:120], c = trees[121:180])
  shown <- drawn(plot_split_frequencies(three))
  expect_identical(names(shown$frequencies)[4:6], c("a", "b", "c"))
  expect_equal(shown$asdsf, asdsf(three, min_frequency = 0.05))
})

test_that("identical runs lie on the diagonal with an ASDSF of 0, along the chain too", {
  trees <- read_trees(posterior_runs()[1])[1:40]
  same <- list(first = trees, second = trees)
  shown <- drawn(plot_split_frequencies(same))
  expect_identical(shown$frequencies$first, shown$frequencies$second)
  expect_identical(shown$asdsf, 0)
  trace <- drawn(plot_asdsf_trace(same, windows = 4))
  expect_identical(trace, data.frame(trees = c(10, 20, 30, 40), asdsf = rep(0, 4)))
})

test_that("the ASDSF trace is asdsf of the first trees of every run", {
  runs <- posterior_runs()
  trace <- drawn(plot_asdsf_trace(runs, burnin = 50, windows = 3))
  expect_identical(trace$trees, c(51, 101, 151))
  sample <- lapply(runs, function(f) read_trees(f)[-(1:50)])
  expect_equal(trace$asdsf[2], asdsf(list(a = sample[[1]][1:101], b = sample[[2]][1:101])))
})

test_that("the two-run pictures refuse one run and bad arguments", {
  trees <- read_trees(posterior_runs()[1])
  cases <- list(
    list(quote(plot_split_frequencies(trees)), "plot_split_frequencies: .*two"),
    list(quote(plot_asdsf_trace(trees)), "plot_asdsf_trace: .*two runs"),
    list(quote(plot_split_frequencies(list(trees, trees), min_frequency = 2)),
         "plot_split_frequencies: min_frequency"),
    list(quote(plot_asdsf_trace(list(trees, trees), windows = 0)),
         "plot_asdsf_trace: windows"),
    list(quote(plot_split_frequencies(list(trees, trees), burnin = -1)),
         "plot_split_frequencies: burnin"))
  for (case in cases) expect_error(drawn(eval(case[[1]])), case[[2]])
})

test_that("tree space places the distances the package computes, by run or by group", {
  runs <- posterior_runs()
  space <- drawn(plot_tree_space(runs, burnin = 180))
  trees <- c(read_trees(runs[1])[-(1:180)], read_trees(runs[2])[-(1:180)])
  expect_equal(as.vector(space$distances), as.vector(bhv_distance(trees)))
  expect_identical(levels(space$groups), basename(runs))
  expect_equal(abs(space$points), unname(abs(cmdscale(space$distances, k = 2))))
  expect_true(all(space$variance > 0) && sum(space$variance) <= 1)
  rf <- drawn(plot_tree_space(trees, method = "rf", groups = rep(1:3, 14)))
  expect_equal(as.vector(rf$distances), as.vector(ape::dist.topo(trees)))
  expect_identical(levels(rf$groups), c("1", "2", "3"))
  expect_error(plot_tree_space(trees, groups = 1:2), "plot_tree_space: groups")
  expect_error(plot_tree_space(trees[1:2]), "plot_tree_space: .*three")
})

test_that("a consensus shows its support and an MCC tree its height intervals", {
  trees <- c(read_trees(posterior_runs()[1]), read_trees(posterior_runs()[2]))
  consensus <- greedy_consensus(trees)
  shown <- drawn(plot_consensus(consensus))
  expect_equal(unname(shown$support), consensus$node.label)
  expect_null(shown$bars)
  set.seed(3)
  sample <- lapply(1:30, function(i) ape::rcoal(8, tip.label = paste0("t", 1:8)))
  mcc <- mcc_tree(structure(sample, class = "multiPhylo"))
  shown <- drawn(plot_consensus(mcc))
  expect_identical(shown$bars$node, 9:15)
  expect_true(all(shown$bars$low <= shown$bars$high))
  expect_error(plot_consensus(trees), "plot_consensus: tree must be a phylo")
})
