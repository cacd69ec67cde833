# From a tree file to a consensus: read_trees next to ape::read.tree, the
# greedy consensus of a file end to end next to ape (read + consensus) and
# to RAxML's and PHYLIP consense's whole processes on the same file, and the
# native greedy call against a raw pass over the edge matrices and against
# RAxML.
# Usage: Rscript bench/file_to_consensus.R [quick]
suppressPackageStartupMessages({
  library(Palvetra)
  library(ape)
})
source(file.path("bench", "common", "timing.R"))
quick <- "quick" %in% commandArgs(TRUE)
set.seed(16)

rearranged <- function(nTrees, nTip) {
  base <- rtree(nTip)
  phangorn::rNNI(base, moves = max(2L, nTip %/% 100L), n = nTrees)
}
random <- function(nTrees, nTip) rmtree(nTrees, nTip)

sets <- list(
  list("1,000 random trees, 100 tips", random, 1000L, 100L),
  list("1,000 rearranged trees, 500 tips", rearranged, 1000L, 500L),
  list("1,000 random trees, 500 tips", random, 1000L, 500L),
  list("1,000 rearranged trees, 2,000 tips", rearranged, 1000L, 2000L),
  list("100 rearranged trees, 20,000 tips", rearranged, 100L, 20000L))
if (quick) sets <- sets[c(2, 3, 5)]

raxml <- function(file, threads) {
  dir <- dirname(file)
  unlink(Sys.glob(file.path(dir, "RAxML_*")))
  if (is.null(threads))
    return(process_seconds("raxmlHPC", c("-J", "MRE", "-m", "GTRCAT", "-z", basename(file),
                                         "-n", "b"), dir))
  process_seconds("raxmlHPC-PTHREADS-SSE3", c("-T", threads, "-J", "MRE", "-m", "GTRCAT", "-z",
                                              basename(file), "-n", "b"), dir)
}

# Peers that grow fast with the tip count or with the number of distinct
# clusters are stopped after `limit` seconds; the figure is then a lower
# bound.
limit <- 150

# ape::read.tree + ape::consensus in a child R process, timed inside it.
ape_consensus <- function(file) {
  code <- sprintf(paste0("suppressPackageStartupMessages(library(ape)); ",
                         "cat(system.time(consensus(read.tree('%s'), p = 0.5, ",
                         "rooted = TRUE))[['elapsed']])"), file)
  out <- suppressWarnings(system2("timeout", c(limit, "Rscript", "-e", shQuote(code)),
                                  stdout = TRUE, stderr = FALSE))
  if (!is.null(attr(out, "status")) || !length(out))
    return(list(seconds = limit, finished = FALSE))
  list(seconds = as.numeric(out[length(out)]), finished = TRUE)
}

consense <- function(file) {
  dir <- dirname(file)
  unlink(file.path(dir, c("intree", "outfile", "outtree")))
  file.copy(file, file.path(dir, "intree"))
  seconds <- process_seconds("timeout", c(limit, "/usr/lib/phylip/bin/consense"), dir,
                             input = c("R", "Y"))
  list(seconds = seconds, finished = file.exists(file.path(dir, "outtree")) &&
         file.size(file.path(dir, "outtree")) > 0)
}

line <- function(what, seconds, ours = NULL, peer = NULL) {
  ratio <- if (!is.null(peer)) sprintf("  (%.1fx)", peer / ours) else ""
  cat(sprintf("  %-44s %8.3f s%s\n", what, seconds, ratio))
}

for (set in sets) {
  trees <- set[[2]](set[[3]], set[[4]])
  dir <- tempfile("f2c")
  dir.create(dir)
  file <- file.path(dir, "trees.nwk")
  write.tree(trees, file)
  cat(sprintf("%s (%.1f MB)\n", set[[1]], file.size(file) / 1e6))
  ours <- median_seconds(3, read_trees(file))
  apeRead <- median_seconds(1, read.tree(file))
  line("read_trees", ours)
  line("ape::read.tree  (ape / read_trees)", apeRead, ours, apeRead)
  read <- read_trees(file)
  # read_trees keeps one tip order: the edge matrices are the routine's input
  edges <- lapply(unclass(read), `[[`, "edge")
  nTip <- length(attr(read, "TipLabel"))
  call <- median_seconds(5, .Call("_Palvetra_greedyConsensusCpp", edges, nTip,
                                  PACKAGE = "Palvetra"))
  raw <- median_seconds(5, for (e in edges) sum(e))
  end <- median_seconds(3, greedy_consensus(file, rooted = TRUE))
  line("greedy_consensus(file), end to end", end)
  line("native greedy call  (call / raw pass)", call, raw, call)
  line("raw pass over the edge matrices", raw)
  apeCons <- ape_consensus(file)
  what <- if (apeCons$finished) "ape::read.tree + consensus(p = 0.5)  (vs end to end)" else
    "ape read + consensus, stopped  (vs end to end, at least)"
  line(what, apeCons$seconds, end, apeCons$seconds)
  if (nzchar(Sys.which("raxmlHPC"))) {
    r2 <- raxml(file, 2L)
    line("raxmlHPC -T 2 -J MRE  (vs end to end)", r2, end, r2)
    line("  (vs the greedy call alone)", r2, call, r2)
    if (!quick) {
      r1 <- raxml(file, NULL)
      line("raxmlHPC -J MRE, default  (vs end to end)", r1, end, r1)
      line("  (vs the greedy call alone)", r1, call, r1)
    }
  }
  if (file.exists("/usr/lib/phylip/bin/consense") && (!quick || set[[4]] <= 500L)) {
    con <- consense(file)
    what <- if (con$finished) "phylip consense  (vs end to end)" else
      "phylip consense, stopped  (vs end to end, at least)"
    line(what, con$seconds, end, con$seconds)
  }
  unlink(dir, recursive = TRUE)
}
