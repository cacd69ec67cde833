# The posterior summaries and the supports of runs given as tree files
# equal them on the trees read into R, for any thread count; split
# frequencies, the majority tree and the supports count the files chunk by
# chunk.

clade_runs <- function(rooted, seed) {
  set.seed(seed)
  shapes <- ape::rmtree(4, 9, rooted = rooted)
  lapply(c(40, 30), function(n) {
    trees <- lapply(seq_len(n), function(i) {
      tr <- shapes[[sample(4, 1)]]
      if (runif(1) < 0.3) tr <- ape::rtree(9, rooted = rooted, tip.label = tr$tip.label)
      tr$edge.length <- round(runif(nrow(tr$edge)), 3)
      tr
    })
    class(trees) <- "multiPhylo"
    trees
  })
}

run_files <- function(runs) vapply(runs, sample_file, "")

test_that("split frequencies, ASDSF, majority, annotations and MCC from files equal them in R", {
  for (rooted in c(TRUE, FALSE)) {
    files <- run_files(clade_runs(rooted, seed = if (rooted) 21 else 22))
    burnin <- c(5, 0.2)
    runs <- list(read_trees(files[1], burnin = 5), read_trees(files[2], burnin = 0.2))
    names(runs) <- basename(files)
    both <- read_trees(files, burnin = burnin)
    what <- paste("rooted", rooted)
    expect_identical(split_frequencies(files, burnin = burnin), split_frequencies(runs),
                     label = what)
    expect_identical(split_frequencies(files, burnin = burnin, rooted = FALSE),
                     split_frequencies(runs, rooted = FALSE), label = what)
    expect_identical(asdsf(files, burnin = burnin), asdsf(runs), label = what)
    for (lengths in c("none", "mean"))
      expect_identical(majority_consensus(files, p = 0.6, burnin = burnin, lengths = lengths),
                       majority_consensus(both, p = 0.6, lengths = lengths), label = what)
    target <- greedy_consensus(both)
    expect_identical(annotate_tree(target, files, burnin = burnin),
                     annotate_tree(target, runs), label = what)
    if (rooted)
      for (heights in c("mean", "ca"))
        expect_identical(mcc_tree(files, heights = heights, burnin = burnin),
                         mcc_tree(runs, heights = heights), label = heights)
  }
})

test_that("a run whose first tree is rooted and a later one not is counted and annotated as splits", {
  trees <- rooted_then_unrooted(26)
  file <- sample_file(trees)
  expect_identical(split_frequencies(file),
                   split_frequencies(stats::setNames(list(read_trees(file)), basename(file))))
  expect_identical(majority_consensus(file, p = 0.5), majority_consensus(trees, p = 0.5))
  annotated <- annotate_tree(trees[[1]], file)
  expect_null(annotated$annotations$height_mean)
  expect_identical(annotated, annotate_tree(trees[[1]], read_trees(file)))
})

test_that("split frequencies of many chunks are the same for any thread count", {
  # about a megabyte and a half of text: two chunks
  f <- sample_file(posterior_like(4000, 25, seed = 23))
  one <- split_frequencies(c(f, f), burnin = c(0, 100))
  for (threads in c(2L, 3L))
    expect_identical(split_frequencies(c(f, f), burnin = c(0, 100), threads = threads), one)
  expect_identical(majority_consensus(f, threads = 3L), majority_consensus(f))
  expect_identical(one$count, split_frequencies(list(read_trees(f), read_trees(f, 100)))$count)
})

test_that("annotations, MCC trees and consensus lengths read pass by pass over many chunks equal them in R", {
  # two runs of about a megabyte and a half each: several chunks a run
  runs <- list(posterior_like(4000, 25, seed = 27), posterior_like(3000, 25, seed = 28))
  files <- run_files(runs)
  names(runs) <- basename(files)
  target <- greedy_consensus(runs[[1]])
  expected <- annotate_tree(target, runs)
  for (threads in c(1L, 3L)) {
    expect_identical(annotate_tree(target, files, threads = threads), expected)
    expect_identical(mcc_tree(files, heights = "ca", threads = threads),
                     mcc_tree(runs, heights = "ca"))
    expect_identical(majority_consensus(files, lengths = "median", threads = threads),
                     majority_consensus(c(runs[[1]], runs[[2]]), lengths = "median"))
  }
  for (rooted in c(TRUE, FALSE))
    for (lengths in c("mean", "median"))
      expect_identical(greedy_consensus(files, rooted = rooted, lengths = lengths, threads = 2L),
                       greedy_consensus(c(runs[[1]], runs[[2]]), rooted = rooted, lengths = lengths),
                       label = paste(rooted, lengths))
  # a tree without lengths leaves the annotations without them
  bare <- runs[[2]]
  bare[[1000]]$edge.length <- NULL
  files[2] <- sample_file(bare)
  runs[[2]] <- read_trees(files[2])
  without <- annotate_tree(target, files)
  expect_null(without$edge.length)
  expect_identical(without, annotate_tree(target, runs))
  expect_identical(mcc_tree(files, heights = "keep"), mcc_tree(runs, heights = "keep"))
  expect_error(mcc_tree(files), "mcc_tree: heights = \"ca\" needs edge lengths on every tree")
})

test_that("split frequencies, majority, annotated and MCC trees on a future plan equal them in one process", {
  skip_if_not_installed("future.apply")
  files <- c(sample_file(posterior_like(3000, 20, seed = 27)),
             sample_file(posterior_like(2000, 20, seed = 28)))
  burnin <- c(100, 0.1)
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  expect_identical(split_frequencies(files, burnin = burnin, parallel = "future"),
                   split_frequencies(files, burnin = burnin))
  # Three workers on two runs: the runs cut into ranges.
  future::plan(future::multisession, workers = 3)
  expect_identical(split_frequencies(files, burnin = burnin, rooted = FALSE,
                                     parallel = "future"),
                   split_frequencies(files, burnin = burnin, rooted = FALSE))
  expect_identical(majority_consensus(files[1], burnin = 0.3, parallel = "future"),
                   majority_consensus(files[1], burnin = 0.3))
  expect_identical(asdsf(files, parallel = "future"), asdsf(files))
  target <- greedy_consensus(files)
  for (rooted in list(NULL, FALSE))
    expect_identical(annotate_tree(target, files, burnin = burnin, rooted = rooted,
                                   parallel = "future"),
                     annotate_tree(target, files, burnin = burnin, rooted = rooted))
  expect_identical(mcc_tree(files, heights = "median", burnin = burnin, parallel = "future"),
                   mcc_tree(files, heights = "median", burnin = burnin))
})

test_that("transfer and split support from files equal them on the trees read into R", {
  boot <- posterior_like(3000, 20, rooted = FALSE, seed = 25)
  files <- c(sample_file(boot[1:2500]), sample_file(boot[2501:3000]))
  reference <- greedy_consensus(boot)
  pooled <- read_trees(files, burnin = c(100, 0.1))
  for (threads in c(1L, 3L))
    expect_identical(transfer_support(reference, files, burnin = c(100, 0.1), threads = threads),
                     transfer_support(reference, pooled))
  expect_identical(split_support(reference, files, burnin = c(100, 0.1)),
                   split_support(reference, pooled))
  expect_identical(split_support(reference, boot, burnin = 0.5),
                   split_support(reference, boot[1501:3000]))
  skip_if_not_installed("future.apply")
  old <- future::plan(future::multisession, workers = 3)
  on.exit(future::plan(old), add = TRUE)
  expect_identical(transfer_support(reference, files, burnin = c(100, 0.1), parallel = "future"),
                   transfer_support(reference, pooled))
  expect_identical(split_support(reference, files[1], parallel = "future"),
                   split_support(reference, files[1]))
})

test_that("faults of the files name the file and the tree", {
  files <- run_files(clade_runs(TRUE, seed = 24))
  other <- tempfile(fileext = ".tre")
  ape::write.tree(ape::rmtree(2, 9, tip.label = c(paste0("t", 1:8), "x")), other)
  expect_error(split_frequencies(c(files[1], other)),
               paste0("split_frequencies: ", other, ": tree 1 lacks the tip label \"t9\" of ",
                      "tree 1 of ", files[1]),
               fixed = TRUE)
  expect_error(mcc_tree(files, burnin = c(0, 30)),
               paste0("mcc_tree: ", files[2],
                      ": the burn-in of 30 trees removes all 30 trees of the file"),
               fixed = TRUE)
  expect_error(asdsf(files[1]), "asdsf: the standard deviation of split frequencies needs",
               fixed = TRUE)
})

test_that("the routines that take the workers' trees refuse what is not a part of trees", {
  labels <- paste0("t", 1:5)
  tree <- ape::read.tree(text = "((t1,t2),(t3,(t4,t5)));")
  counted <- .Call("_Palvetra_samplePartTableCpp", sample_file(ape::rmtree(3, 5)), 0, Inf, 0,
                   1L, 1L, labels, "tree 1", TRUE, "f", 1L, PACKAGE = "Palvetra")
  for (part in list(as.raw(1:40), 1:3, counted)) {
    expect_error(.Call("_Palvetra_partsMccCpp", list(part), 1L, 1L, labels, "keep", "f", 1L,
                       PACKAGE = "Palvetra"), "^f: ")
    expect_error(.Call("_Palvetra_partsAnnotateCpp", tree, list(part), 1L, 1L, labels, NA,
                       "f", 1L, PACKAGE = "Palvetra"), "^f: ")
  }
  # no parts, or no runs, give no annotation of zero trees
  for (runs in c(1L, 0L, -1L)) {
    expect_error(.Call("_Palvetra_partsAnnotateCpp", tree, list(), integer(), runs, labels, NA,
                       "f", 1L, PACKAGE = "Palvetra"), "Internal error: ")
    expect_error(.Call("_Palvetra_partsMccCpp", list(), integer(), runs, labels, "keep", "f",
                       1L, PACKAGE = "Palvetra"), "Internal error: ")
  }
})
