# Adams and R* consensus benchmarks. Each section stands alone.
suppressPackageStartupMessages({
  library(Palvetra)
  library(ape)
})
source(file.path("bench", "common", "timing.R"))
source(file.path("bench", "common", "trees.R"))

# ===========================================================================
# Adams consensus
# ===========================================================================
# Palvetra's Adams consensus next to Biopython's Bio.Phylo.Consensus.
# adam_consensus on the same trees, timed inside Python after parsing by
# bench/adams_biopython.py; Biopython's answers depend on the tips' order in
# its input, so only the times are compared. Sets: 1,000 independent random
# trees of 100 tips; 1,000 copies of a 1,000-tip tree, each 20 NNIs away
# from it. Biopython needs minutes for ten trees of 1,000 tips, so on the
# second set it runs on the first ten only, next to Palvetra on the same
# ten. Growth in the tips: 1,000 copies of trees of 100, 1,000 and 3,000
# tips, each n / 50 NNIs away, so that the consensus keeps its share of
# resolved clusters from one size to the next; and 1,000 copies of a
# balanced tree of 256, 1,024 and 4,096 tips, each with its children in
# random order, whose consensus (the tree itself) restricts every tip once
# per level of the tree: n log2 n steps per tree, the method's bound.
local({
  set.seed(20270111)
  python <- if (file.exists("/usr/bin/python3")) "/usr/bin/python3" else Sys.which("python3")
  script <- file.path("bench", "adams_biopython.py")
  haveBiopython <- system2(python, c("-c", shQuote("import Bio.Phylo.Consensus")),
                           stdout = FALSE, stderr = FALSE) == 0

  adams_seconds <- function(trees, reps = 5) {
    edges <- edge_list(trees)
    n <- Ntip(trees[[1]])
    median_seconds(reps, .Call("_Palvetra_adamsConsensusCpp", edges, n, PACKAGE = "Palvetra"))
  }
  biopython_seconds <- function(trees) {
    if (!haveBiopython) return(NA_real_)
    file <- tempfile(fileext = ".nwk")
    on.exit(unlink(file))
    write.tree(trees, file)
    as.numeric(system2(python, c(script, file), stdout = TRUE))
  }

  cat("Adams consensus: median seconds; Biopython timed after parsing\n")
  if (!haveBiopython) cat("(Biopython not found: make bench-deps installs python3-biopython)\n")
  cat(sprintf("%-32s %6s %10s %10s %8s\n", "set", "trees", "Palvetra", "Biopython", "ratio"))
  report <- function(name, trees, peer = TRUE) {
    p <- adams_seconds(trees)
    b <- if (peer) biopython_seconds(trees) else NA_real_
    cat(sprintf("%-32s %6d %10.4f %10s %8s\n", name, length(trees), p,
                if (is.na(b)) "" else sprintf("%.2f", b),
                if (is.na(b)) "" else sprintf("%.0fx", b / p)))
  }
  report("independent random, 100 tips", random_set(1000, 100))
  copies <- nni_set(1000, 1000, moves = 20)
  report("NNI copies, 1,000 tips", copies, peer = FALSE)
  report("  the first ten of them", copies[1:10])
  edges <- edge_list(copies)
  peak <- peak_extra_bytes(function() {
    .Call("_Palvetra_adamsConsensusCpp", edges, 1000L, PACKAGE = "Palvetra")
  })
  cat(sprintf("peak extra memory on the 1,000 x 1,000 set: %.0f MB\n", peak / 2^20))
  rm(copies, edges)

  cat("\nGrowth in the tips: 1,000 copies, n / 50 NNIs each\n")
  cat(sprintf("%7s %10s %8s %10s %14s\n", "tips", "seconds", "growth", "n log n", "ns/(tree*tip)"))
  previous <- NULL
  for (n in c(100L, 1000L, 3000L)) {
    p <- adams_seconds(nni_set(1000, n, moves = n / 50), reps = 3)
    nlogn <- n * log(n)
    cat(sprintf("%7d %10.4f %8s %10s %14.0f\n", n, p,
                if (is.null(previous)) "" else sprintf("%.2f", p / previous$p),
                if (is.null(previous)) "" else sprintf("%.2f", nlogn / previous$nlogn),
                1e9 * p / (1000 * n)))
    previous <- list(p = p, nlogn = nlogn)
    invisible(gc())
  }

  # Newick text of a balanced tree on tips from..to, children in random order.
  shuffled_balanced <- function(from, to) {
    if (from == to) return(paste0("t", from))
    mid <- (from + to) %/% 2
    halves <- c(shuffled_balanced(from, mid), shuffled_balanced(mid + 1, to))
    paste0("(", paste(sample(halves), collapse = ","), ")")
  }
  cat("\nGrowth in the tips: 1,000 copies of a balanced tree, children shuffled\n")
  cat(sprintf("%7s %10s %8s %10s %20s\n", "tips", "seconds", "growth", "n log n",
              "ns/(tree*n log2 n)"))
  previous <- NULL
  for (n in c(256L, 1024L, 4096L)) {
    texts <- vapply(1:1000, function(i) paste0(shuffled_balanced(1, n), ";"), "")
    trees <- lapply(read.tree(text = texts), canonical_tips, nTip = n)
    class(trees) <- "multiPhylo"
    p <- adams_seconds(trees, reps = 3)
    nlogn <- n * log2(n)
    cat(sprintf("%7d %10.4f %8s %10s %20.1f\n", n, p,
                if (is.null(previous)) "" else sprintf("%.2f", p / previous$p),
                if (is.null(previous)) "" else sprintf("%.2f", nlogn / previous$nlogn),
                1e9 * p / (1000 * nlogn)))
    previous <- list(p = p, nlogn = nlogn)
    rm(trees, texts)
    invisible(gc())
  }
})

# ===========================================================================
# R* consensus
# ===========================================================================
