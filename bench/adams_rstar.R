# Adams and R* consensus benchmarks. Each section stands alone.
suppressPackageStartupMessages({
  library(Palvetra)
  library(ape)
})

# ===========================================================================
# Adams consensus
# ===========================================================================
# Palvetra's Adams consensus next to Biopython's Bio.Phylo.Consensus.
# adam_consensus on the same trees, timed inside Python after parsing by
# bench/adams_biopython.py; Biopython's answers depend on the tips' order in
# its input, so only the times are compared. Sets: 1,000 independent random
# trees of 100 tips; 1,000 copies of a 1,000-tip tree, each changed by 20
# NNIs. Biopython takes minutes per ten trees of 1,000 tips, so on the
# second set it runs on the first trees only, next to Palvetra on the same
# trees. Growth in the tips: 1,000 copies of trees of 100, 1,000 and 3,000
# tips, each changed by n / 50 NNIs, so that the consensus keeps its share
# of resolved clusters from one size to the next.
local({
  set.seed(20270111)
  python <- Sys.which("python3")
  if (file.exists("/usr/bin/python3")) python <- "/usr/bin/python3"
  biopython <- file.path("bench", "adams_biopython.py")
  haveBiopython <- system2(python, c("-c", shQuote("import Bio.Phylo.Consensus")),
                           stdout = FALSE, stderr = FALSE) == 0

  # Edge matrix with each tip numbered by its label, rows in preorder.
  numbered_edge <- function(tree) {
    e <- reorder(tree, "cladewise")$edge
    tips <- e <= Ntip(tree)
    e[tips] <- as.integer(tree$tip.label)[e[tips]]
    storage.mode(e) <- "integer"
    e
  }
  labelled <- function(tree) {
    tree$tip.label <- as.character(seq_len(Ntip(tree)))
    tree
  }
  rearranged <- function(n, count, moves = 20) {
    trees <- phangorn::rNNI(labelled(rtree(n)), moves = moves, n = count)
    class(trees) <- "multiPhylo"
    trees
  }
  median_time <- function(f, times) {
    median(vapply(seq_len(times), function(i) system.time(f())[["elapsed"]], 0))
  }
  palvetra_time <- function(trees, times = 5) {
    edges <- lapply(trees, numbered_edge)
    n <- Ntip(trees[[1]])
    median_time(function() {
      .Call("_Palvetra_adamsConsensusCpp", edges, n, PACKAGE = "Palvetra")
    }, times)
  }
  biopython_time <- function(trees) {
    if (!haveBiopython) return(NA_real_)
    file <- tempfile(fileext = ".nwk")
    on.exit(unlink(file))
    write.tree(trees, file)
    as.numeric(system2(python, c(biopython, file), stdout = TRUE))
  }

  cat("Adams consensus: median seconds; Biopython timed after parsing\n")
  if (!haveBiopython) cat("(Biopython not found: make bench-deps installs python3-biopython)\n")
  cat(sprintf("%-34s %7s %10s %10s %10s\n", "set", "trees", "Palvetra",
              "Biopython", "ratio"))
  row <- function(name, trees, bio = TRUE) {
    p <- palvetra_time(trees)
    b <- if (bio) biopython_time(trees) else NA_real_
    cat(sprintf("%-34s %7d %10.4f %10s %10s\n", name, length(trees), p,
                if (is.na(b)) "" else sprintf("%.3f", b),
                if (is.na(b)) "" else sprintf("%.0fx", b / p)))
    p
  }
  independent <- lapply(1:1000, function(i) labelled(rtree(100)))
  class(independent) <- "multiPhylo"
  row("independent random, 100 tips", independent)
  copies <- rearranged(1000, 1000)
  row("rearranged copies, 1,000 tips", copies, bio = FALSE)
  row("  the first 10 of them", copies[1:10])

  cat("\nGrowth in the tips: 1,000 copies, n / 50 NNIs each\n")
  cat(sprintf("%7s %10s %8s %8s %14s\n", "tips", "seconds", "growth", "n log n", "us/(tree*tip)"))
  previous <- NULL
  for (n in c(100L, 1000L, 3000L)) {
    p <- palvetra_time(rearranged(n, 1000, moves = n / 50), times = 3)
    nlogn <- n * log(n)
    cat(sprintf("%7d %10.4f %8s %8s %14.3f\n", n, p,
                if (is.null(previous)) "" else sprintf("%.2f", p / previous$p),
                if (is.null(previous)) "" else sprintf("%.2f", nlogn / previous$nlogn),
                1e6 * p / (1000 * n)))
    previous <- list(p = p, nlogn = nlogn)
    invisible(gc())
  }
})

# ===========================================================================
# R* consensus
# ===========================================================================
