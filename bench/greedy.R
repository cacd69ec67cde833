# Greedy consensus against ape's majority-rule consensus and, where they are
# installed, RAxML's and PHYLIP consense's extended majority-rule consensus,
# on the same trees in the same run. Prints medians and ratios.
suppressPackageStartupMessages({
  library(Palvetra)
  library(ape)
  library(phangorn)
})
set.seed(2026)

source(file.path("bench", "common", "timing.R"))
source(file.path("bench", "common", "trees.R"))

raxml_seconds <- function(file, reps) {
  if (!nzchar(Sys.which("raxmlHPC"))) return(NA)
  dir <- dirname(file)
  median(vapply(seq_len(reps), function(i) {
    unlink(Sys.glob(file.path(dir, "RAxML_*")))
    process_seconds("raxmlHPC", c("-J", "MRE", "-m", "GTRCAT", "-z", basename(file), "-n", "bench"), dir)
  }, 0))
}

consense_seconds <- function(file, reps) {
  consense <- "/usr/lib/phylip/bin/consense"
  if (!file.exists(consense)) return(NA)
  dir <- dirname(file)
  median(vapply(seq_len(reps), function(i) {
    unlink(file.path(dir, c("intree", "outfile", "outtree")))
    file.copy(file, file.path(dir, "intree"))
    process_seconds(consense, character(0), dir, input = c("R", "Y"))
  }, 0))
}

report <- function(name, ours, peer) {
  cat(sprintf("  %-34s %9.4f s   greedy is %7.1fx faster\n", name, peer, peer / ours))
}

run_set <- function(label, trees, nTip, peerReps) {
  edges <- lapply(trees, `[[`, "edge")
  ours <- median_seconds(15, .Call("_Palvetra_greedyConsensusCpp", edges, nTip, PACKAGE = "Palvetra"))
  apeTime <- median_seconds(peerReps, consensus(trees, p = 0.5, check.labels = FALSE, rooted = TRUE))
  dir <- tempfile("greedy-bench")
  dir.create(dir)
  file <- file.path(dir, "trees.nwk")
  write.tree(trees, file)
  cat(sprintf("%s\n  %-34s %9.4f s\n", label, "greedyConsensusCpp (median)", ours))
  report("ape::consensus(p = 0.5)", ours, apeTime)
  rax <- raxml_seconds(file, peerReps)
  if (!is.na(rax)) report("raxmlHPC -J MRE (whole process)", ours, rax)
  con <- consense_seconds(file, peerReps)
  if (!is.na(con)) report("phylip consense (whole process)", ours, con)
  unlink(dir, recursive = TRUE)
}

run_set("1,000 trees on 500 tips, a few NNIs from one base tree",
        nni_set(1000, 500), 500L, peerReps = 3)
run_set("1,000 independent random trees on 100 tips",
        random_set(1000, 100), 100L, peerReps = 3)
