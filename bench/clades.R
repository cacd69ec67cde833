# Posterior summaries on two posterior-like rooted samples (10,000 trees of
# 500 tips and 100,000 trees of 50 tips, each two runs), next to the
# programs and packages users run for the same numbers, in one run:
#   mcc_tree           vs TreeAnnotator (treeannotator2, whole process with
#                         its JVM, on the same file) and phangorn::maxCladeCred
#   split_frequencies  vs MrBayes' sumt on the same two run files
#   annotate_tree      vs ape::prop.clades (support alone: on the trees
#                         without lengths; and with all annotations)
# on one thread and on four, and the peak memory of each of ours beyond its
# input.
library(Palvetra)
suppressPackageStartupMessages(library(ape))
source("bench/common/timing.R")

# Copies of one coalescent tree, each scaled and with a few tips swapped
# with tips near them in the leaf order (as a posterior mixes nearby
# arrangements): clusters recur with varied frequencies and heights stay
# ultrametric. The trees share one label order, as trees read from a
# MrBayes or BEAST file do.
posterior_like <- function(n_trees, n_tip, swaps) {
  base <- reorder.phylo(rcoal(n_tip, tip.label = paste0("t", seq_len(n_tip))), "cladewise")
  tip_row <- which(base$edge[, 2] <= n_tip)
  trees <- lapply(seq_len(n_trees), function(i) {
    tr <- base
    for (k in seq_len(swaps)) {
      at <- sample(n_tip - 3L, 1)
      rows <- tip_row[c(at, at + sample(3, 1))]
      tr$edge[rows, 2] <- tr$edge[rev(rows), 2]
    }
    tr$edge.length <- tr$edge.length * runif(1, 0.8, 1.25)
    tr
  })
  class(trees) <- "multiPhylo"
  trees
}

# A NEXUS tree file with a TRANSLATE table (as MrBayes and BEAST write
# them); unrooted trees for MrBayes.
write_sample <- function(trees, file, unrooted = FALSE) {
  labels <- trees[[1]]$tip.label
  labels <- labels[order(as.integer(sub("t", "", labels)))]
  newick <- vapply(trees, function(tr) {
    if (unrooted) tr <- unroot(tr)
    tr$tip.label <- as.character(match(tr$tip.label, labels))
    write.tree(tr, digits = 10)
  }, "")
  writeLines(c("#NEXUS", "begin trees;", "   translate",
               paste0("      ", seq_along(labels), " ", labels,
                      c(rep(",", length(labels) - 1L), ";")),
               sprintf("   tree gen.%d = %s%s", seq_along(newick) - 1L,
                       if (unrooted) "[&U] " else "", newick),
               "end;"), file)
}

# MrBayes needs the taxa as a matrix before sumt: one site each.
sumt_seconds <- function(dir, labels) {
  writeLines(c("#NEXUS", "begin data;",
               sprintf("dimensions ntax=%d nchar=1;", length(labels)),
               "format datatype=dna;", "matrix", paste(labels, "A"), ";", "end;"),
             file.path(dir, "data.nex"))
  writeLines(c("#NEXUS", "begin mrbayes;", "  set autoclose=yes nowarn=yes;",
               "  execute data.nex;",
               "  sumt filename=mb nruns=2 relburnin=no burnin=0 minpartfreq=0.0;",
               "  quit;", "end;"), file.path(dir, "run.nex"))
  process_seconds("mb", "run.nex", dir)
}

# Extra resident memory at the peak of `code` (R text using `trees`, the
# sample, and `target`), in a fresh R process that has read them from
# `data`: glibc's mmap threshold is fixed, so that large blocks go back to
# the system when freed and the peak is the call's own.
child_peak_mb <- function(code, data) {
  script <- tempfile(fileext = ".R")
  writeLines(c("suppressPackageStartupMessages(library(Palvetra))",
               sprintf("d <- readRDS('%s'); trees <- d$trees; target <- d$target", data),
               "source('bench/common/timing.R')",
               sprintf("cat(peak_extra_bytes(function() %s) / 2^20)", code)), script)
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE,
                 env = c(paste0("R_LIBS=", libs), "MALLOC_MMAP_THRESHOLD_=65536"))
  as.numeric(tail(out, 1))
}

ratio_line <- function(what, ours, theirs, peer) {
  cat(sprintf("  %-18s %8.3f s   %-34s %8.2f s   %6.1fx\n", what, ours, peer, theirs,
              theirs / ours))
}

mb_bin <- Sys.which("mb")
ta_bin <- Sys.which("treeannotator2")
if (!nzchar(mb_bin) || !nzchar(ta_bin) || !requireNamespace("phangorn", quietly = TRUE))
  stop("make bench-deps installs mrbayes, beast2-mcmc and r-cran-phangorn")

set.seed(22)
cases <- list(list(trees = 10000L, tips = 500L, swaps = 10L),
              list(trees = 100000L, tips = 50L, swaps = 2L))
# CLADES_BENCH_CASES=2 runs the second alone (each ratio is still measured
# in one run with its peer).
cases <- cases[as.integer(strsplit(Sys.getenv("CLADES_BENCH_CASES", "1,2"), ",")[[1]])]
# CLADES_BENCH_PARTS=trees runs only the calls on trees in R (mcc_tree next
# to phangorn, annotate_tree next to ape), without files, MrBayes,
# TreeAnnotator or the memory peaks.
trees_only <- Sys.getenv("CLADES_BENCH_PARTS", "all") == "trees"
for (case in cases) {
  trees <- posterior_like(case$trees, case$tips, case$swaps)
  bare <- structure(lapply(trees, function(tr) { tr$edge.length <- NULL; tr }),
                    class = "multiPhylo")
  target <- trees[[1]]
  if (!trees_only) {
    dir <- tempfile("clades")
    dir.create(dir)
    half <- case$trees %/% 2L
    rooted_file <- file.path(dir, "sample.trees")
    write_sample(trees, rooted_file)
    write_sample(trees[seq_len(half)], file.path(dir, "mb.run1.t"), unrooted = TRUE)
    write_sample(trees[-seq_len(half)], file.path(dir, "mb.run2.t"), unrooted = TRUE)
    run_files <- file.path(dir, c("mb.run1.t", "mb.run2.t"))
    sf <- split_frequencies(run_files)
    cat(sprintf("\n%d rooted trees of %d tips (two runs), %d distinct non-trivial splits\n",
                case$trees, case$tips, nrow(sf)))
    t_mcc_file <- median_seconds(3, mcc_file <- mcc_tree(rooted_file, heights = "ca"))
    t_mcc_file4 <- median_seconds(3, mcc_tree(rooted_file, heights = "ca", threads = 4))
    t_ta <- process_seconds(ta_bin, c("-heights", "ca", "-burnin", "0", rooted_file,
                                      file.path(dir, "ta.tree")), dir)
    t_sf <- median_seconds(3, split_frequencies(run_files))
    t_sumt <- sumt_seconds(dir, sort(trees[[1]]$tip.label))
  } else {
    cat(sprintf("\n%d rooted trees of %d tips\n", case$trees, case$tips))
  }
  t_mcc <- median_seconds(3, mcc <- mcc_tree(trees, heights = "ca"))
  t_mcc4 <- median_seconds(3, mcc_tree(trees, heights = "ca", threads = 4))
  t_phangorn <- system.time(pick <- phangorn::maxCladeCred(trees, tree = FALSE))[["elapsed"]]
  stopifnot(which.max(pick) == attr(mcc, "sample_tree"))
  t_support <- median_seconds(3, annotate_tree(target, bare))
  t_support4 <- median_seconds(3, annotate_tree(target, bare, threads = 4))
  t_annotate <- median_seconds(3, annotate_tree(target, trees))
  t_annotate4 <- median_seconds(3, annotate_tree(target, trees, threads = 4))
  t_prop <- system.time(prop.clades(target, trees, rooted = TRUE))[["elapsed"]]

  if (!trees_only) {
    ratio_line("mcc_tree (file)", t_mcc_file, t_ta, "treeannotator2 -heights ca")
    ratio_line("  threads = 4", t_mcc_file4, t_ta, "treeannotator2 -heights ca")
  }
  ratio_line("mcc_tree", t_mcc, t_phangorn, "phangorn::maxCladeCred")
  ratio_line("  threads = 4", t_mcc4, t_phangorn, "phangorn::maxCladeCred")
  if (!trees_only) ratio_line("split_frequencies", t_sf, t_sumt, "mb sumt (two runs)")
  ratio_line("annotate_tree", t_support, t_prop, "ape::prop.clades (support)")
  ratio_line("  threads = 4", t_support4, t_prop, "ape::prop.clades (support)")
  ratio_line("  with lengths", t_annotate, t_prop, "ape::prop.clades (support)")
  ratio_line("  threads = 4", t_annotate4, t_prop, "ape::prop.clades (support)")
  if (trees_only) next
  data <- file.path(dir, "sample.rds")
  saveRDS(list(trees = trees, target = target), data)
  cat(sprintf("  peak memory beyond the input: mcc_tree %.0f MB, split_frequencies %.0f MB, annotate_tree %.0f MB (the trees in R: %.0f MB)\n",
              child_peak_mb("mcc_tree(trees, heights = 'ca')", data),
              child_peak_mb("split_frequencies(trees)", data),
              child_peak_mb("annotate_tree(target, trees)", data),
              as.numeric(object.size(trees)) / 2^20))
  unlink(dir, recursive = TRUE)
}
