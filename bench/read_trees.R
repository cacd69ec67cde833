# read_trees next to ape's readers on the same files in the same run:
# Newick files written by ape::write.tree (and, for two sets, the NEXUS
# files with a translate table written by ape::write.nexus). Prints medians
# and ratios.
suppressPackageStartupMessages({
  library(Palvetra)
  library(ape)
  library(phangorn)
})
set.seed(2026)

source(file.path("bench", "common", "timing.R"))
source(file.path("bench", "common", "trees.R"))

dir <- tempfile("read-trees-bench")
dir.create(dir)

run_set <- function(label, trees, nexus = FALSE) {
  file <- file.path(dir, paste0(gsub("[^a-z0-9]+", "-", label), if (nexus) ".nex" else ".tre"))
  if (nexus) write.nexus(trees, file = file) else write.tree(trees, file)
  peer <- if (nexus) function() read.nexus(file) else function() read.tree(file)
  ours <- median_seconds(7, read_trees(file))
  theirs <- median_seconds(3, peer())
  x <- read_trees(file)
  stopifnot(length(x) == length(trees), !is.null(attr(x, "TipLabel")))
  cat(sprintf("  %-46s %6.1f MB  read_trees %8.4f s  %-15s %8.4f s  %6.1fx faster\n",
              paste(label, if (nexus) "(NEXUS)" else ""), file.size(file) / 2^20, ours,
              if (nexus) "ape::read.nexus" else "ape::read.tree", theirs, theirs / ours))
  unlink(file)
}

cat("read_trees against ape (median seconds of whole calls)\n")
s100 <- random_set(1000, 100)
run_set("1,000 trees of 100 tips, random", s100)
s500n <- nni_set(1000, 500)
run_set("1,000 trees of 500 tips, rearranged", s500n)
run_set("1,000 trees of 500 tips, rearranged", s500n, nexus = TRUE)
s500r <- random_set(1000, 500)
run_set("1,000 trees of 500 tips, random", s500r)
rm(s100, s500n, s500r)
s2000 <- nni_set(1000, 2000)
run_set("1,000 trees of 2,000 tips, rearranged", s2000)
run_set("1,000 trees of 2,000 tips, rearranged", s2000, nexus = TRUE)
rm(s2000)
s20000 <- nni_set(100, 20000)
run_set("100 trees of 20,000 tips, rearranged", s20000)
unlink(dir, recursive = TRUE)
