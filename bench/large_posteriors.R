# Large posterior samples straight from their files: every figure is a whole
# process (R started, package loaded, file read, summary built) timed with
# /usr/bin/time, which also gives its peak resident memory; ratios are
# between processes of the same run. The samples are written here by
# bench/common/posterior_sample.cpp.
#
#   1. 200,000 trees x 50 tips, one Newick file: greedy_consensus(file) on 1
#      and on T threads against read_trees + greedy_consensus on R objects
#      (the same tree and support), and against raxmlHPC -J MRE, PHYLIP
#      consense, MrBayes' sumt and iqtree2 -con where installed.
#   2. 1,000,000 trees x 100 tips (over a gigabyte): greedy and majority
#      consensus and split_frequencies on T threads, per tree-tip, against
#      `cat file | wc -c` as the floor.
#   3. 10,000 rooted ultrametric trees x 2,000 tips, NEXUS with TRANSLATE
#      as BEAST writes them: mcc_tree against treeannotator2.
#   4. The 1,000,000 trees as two and as four runs on a two-worker
#      plan(multisession) against one process on one thread.
#
# Usage: Rscript bench/large_posteriors.R [quick] [threads=T] [parts=1,2,3,4] [nopeers]
#                                          [times=K] [heap=MB]
#   quick: a tenth of every size; parts: the numbered parts to run;
#   heap: part 3 also runs TreeAnnotator with a Java heap of MB megabytes
#   (Debian's launcher with its MAXMEM raised), where 3 GB is not enough;
#   nopeers: part 1 without the other programs; times: part 1's three R
#   processes each run K times, the median time (and the largest memory)
#   kept, since a process of a few tenths of a second varies by as much as
#   the timer's hundredths.
suppressPackageStartupMessages(library(Palvetra))
args <- commandArgs(TRUE)
quick <- "quick" %in% args
peers <- !"nopeers" %in% args
heap <- 0L
if (any(grepl("^heap=", args)))
  heap <- as.integer(sub("^heap=", "", grep("^heap=", args, value = TRUE)[1]))
times <- 1L
if (any(grepl("^times=", args)))
  times <- as.integer(sub("^times=", "", grep("^times=", args, value = TRUE)[1]))
threads <- 4L
if (any(grepl("^threads=", args)))
  threads <- as.integer(sub("^threads=", "", grep("^threads=", args, value = TRUE)[1]))
scale <- if (quick) 0.1 else 1
parts <- 1:4
if (any(grepl("^parts=", args)))
  parts <- as.integer(strsplit(sub("^parts=", "", grep("^parts=", args, value = TRUE)[1]),
                               ",")[[1]])
limit <- 600  # seconds a peer may run before it is stopped
lib <- paste(.libPaths(), collapse = .Platform$path.sep)

Rcpp::sourceCpp(file.path("bench", "common", "posterior_sample.cpp"))
dir <- tempfile("posteriors")
dir.create(dir)
on.exit(unlink(dir, recursive = TRUE), add = TRUE)

# Seconds and peak memory (MB) of a whole process run in `dir`, stopped
# after `limit` seconds; `finished` tells whether it ended well.
measure <- function(command, args = character(), input = NULL, output = NULL) {
  timing <- tempfile()
  old <- setwd(dir)
  on.exit(setwd(old))
  status <- suppressWarnings(system2(
    "/usr/bin/time", c("-f", shQuote("%e %M"), "-o", timing, "timeout", limit, command, args),
    stdout = FALSE, stderr = FALSE, input = input, env = paste0("R_LIBS=", lib)))
  fields <- strsplit(tail(readLines(timing), 1), " ")[[1]]
  # Some peers exit with 0 after a failure (TreeAnnotator out of heap):
  # they finished only if they wrote their output.
  written <- is.null(output) || (file.exists(output) && file.size(output) > 0)
  list(seconds = as.numeric(fields[1]), mb = as.numeric(fields[2]) / 1024,
       finished = identical(as.integer(status), 0L) && written)
}

# An R process running `code` with the package attached.
measure_r <- function(code) {
  script <- tempfile(fileext = ".R")
  writeLines(c("suppressPackageStartupMessages(library(Palvetra))", code), script)
  measure(file.path(R.home("bin"), "Rscript"), script)
}

# The same R process run `times` times: the median time, the largest memory.
measure_r_times <- function(code) {
  ms <- lapply(seq_len(times), function(i) measure_r(code))
  list(seconds = stats::median(vapply(ms, `[[`, 0, "seconds")),
       mb = max(vapply(ms, `[[`, 0, "mb")),
       finished = all(vapply(ms, `[[`, TRUE, "finished")))
}

row <- function(what, m, versus = NULL) {
  ratio <- ""
  if (!is.null(versus))
    ratio <- sprintf("  time %6.1fx  memory %6.1fx", m$seconds / versus$seconds,
                     m$mb / versus$mb)
  stopped <- if (m$finished) "" else "  (stopped or failed: a lower bound)"
  cat(sprintf("  %-52s %8.2f s %8.0f MB%s%s\n", what, m$seconds, m$mb, ratio, stopped))
}

has <- function(name) exists(name, envir = asNamespace("Palvetra"), inherits = FALSE)
newick_of <- function(path) if (file.exists(path)) readLines(path) else NA_character_

# 1. 200,000 trees x 50 tips --------------------------------------------
if (1L %in% parts) {
n1 <- as.integer(200000 * scale)
nwk <- file.path(dir, "p50.tre")
nex <- file.path(dir, "p50.t")
write_posterior_sample(nwk, n1, 50L, 1L, FALSE)
write_posterior_sample(nex, n1, 50L, 1L, TRUE)
cat(sprintf("%d trees x 50 tips (%.0f MB of Newick), %d threads\n", n1, file.size(nwk) / 1e6,
            threads))
base <- measure_r_times(sprintf("ape::write.tree(greedy_consensus(read_trees('%s')), '%s')",
                                nwk, file.path(dir, "base.nwk")))
one <- measure_r_times(sprintf("ape::write.tree(greedy_consensus('%s'), '%s')", nwk,
                               file.path(dir, "one.nwk")))
many <- measure_r_times(sprintf("ape::write.tree(greedy_consensus('%s', threads = %dL), '%s')",
                                nwk, threads, file.path(dir, "many.nwk")))
row("read_trees + greedy_consensus (R objects)", base)
row("greedy_consensus(file), 1 thread  (base / this)", one)
row(sprintf("greedy_consensus(file), %d threads", threads), many)
cat(sprintf("  speed-up on 1 thread %.1fx, on %d threads %.1fx; memory 1/%.1f\n",
            base$seconds / one$seconds, threads, base$seconds / many$seconds, base$mb / many$mb))
same <- identical(newick_of(file.path(dir, "base.nwk")), newick_of(file.path(dir, "one.nwk"))) &&
  identical(newick_of(file.path(dir, "one.nwk")), newick_of(file.path(dir, "many.nwk")))
cat("  the same tree and support on every path:", same, "\n")
# What every process above pays before reading a tree.
row("Rscript -e 0 (R's start)", measure(file.path(R.home("bin"), "Rscript"), c("-e", "0")))
row("library(Palvetra) (R's start and the package's load)", measure_r("invisible(0)"))

peer <- function(what, m) {
  row(what, m)
  cat(sprintf("    %-50s %8.1fx (1 thread) %8.1fx (%d threads)\n", "peer / greedy_consensus(file)",
              m$seconds / one$seconds, m$seconds / many$seconds, threads))
}
if (peers && nzchar(Sys.which("raxmlHPC")))
  peer("raxmlHPC -J MRE", measure("raxmlHPC", c("-J", "MRE", "-m", "GTRCAT", "-z",
                                                basename(nwk), "-n", "mre")))
consense <- "/usr/lib/phylip/bin/consense"
if (peers && file.exists(consense)) {
  file.copy(nwk, file.path(dir, "intree"), overwrite = TRUE)
  peer("phylip consense (majority rule extended)", measure(consense, input = "Y"))
}
if (peers && nzchar(Sys.which("mb"))) {
  taxa <- paste0("t", 1:50, " A")
  writeLines(c("#NEXUS", "begin data;", "dimensions ntax=50 nchar=1;",
               "format datatype=dna;", "matrix", taxa, ";", "end;", "begin mrbayes;",
               "set autoclose=yes nowarn=yes;",
               "sumt filename=p50 nruns=1 burnin=0 conformat=simple;", "end;"),
             file.path(dir, "sumt.nex"))
  peer("mb sumt (majority rule, split table)", measure("mb", "sumt.nex"))
}
if (peers && nzchar(Sys.which("iqtree2"))) {
  peer("iqtree2 -con", measure("iqtree2", c("-con", "-t", basename(nwk), "-pre", "iq")))
} else if (peers) {
  cat("  iqtree2 is not installed: not measured\n")
}
unlink(c(nex, file.path(dir, c("intree", "outtree", "outfile"))))
}

# 2. 1,000,000 trees x 100 tips ------------------------------------------
if (any(c(2L, 4L) %in% parts)) {
n2 <- as.integer(1e6 * scale)
big <- file.path(dir, "p100.tre")
write_posterior_sample(big, n2, 100L, 2L, FALSE)
cat(sprintf("\n%d trees x 100 tips (%.2f GB), %d threads\n", n2, file.size(big) / 1e9, threads))
# Through a pipe, so that every byte is read (wc -c alone asks the size).
if (2L %in% parts) {
floor_read <- measure("sh", c("-c", shQuote(paste("cat", basename(big), "| wc -c"))))
row("cat file | wc -c (the floor)", floor_read)
per <- function(what, m) {
  row(what, m, floor_read)
  cat(sprintf("    %.2f ns per tree-tip (the floor: %.2f)\n", 1e9 * m$seconds / (n2 * 100),
              1e9 * floor_read$seconds / (n2 * 100)))
}
per(sprintf("greedy_consensus(file, threads = %d)", threads),
    measure_r(sprintf("invisible(greedy_consensus('%s', threads = %dL))", big, threads)))
if (has("majority_consensus"))
  per(sprintf("majority_consensus(file, threads = %d)", threads),
      measure_r(sprintf("invisible(majority_consensus('%s', threads = %dL))", big, threads)))
if (has("split_frequencies"))
  per(sprintf("split_frequencies(file, threads = %d)", threads),
      measure_r(sprintf("invisible(split_frequencies('%s', threads = %dL))", big, threads)))

}

# 4. The same trees as runs on a two-worker plan --------------------------
if (4L %in% parts && requireNamespace("future.apply", quietly = TRUE)) {
  cat("\nThe same trees as runs, a two-worker plan(multisession) against one process\n")
  for (k in c(2L, 4L)) {
    # GNU split cuts the file into k runs at line ends (one tree a line).
    prefix <- file.path(dir, sprintf("run%d-", k))
    system2("split", c("-n", paste0("l/", k), "-d", big, prefix))
    runs <- sprintf("%s%02d", prefix, seq_len(k) - 1L)
    files <- paste0("c(", paste(sprintf("'%s'", runs), collapse = ", "), ")")
    single <- measure_r(sprintf("ape::write.tree(greedy_consensus(%s), '%s')", files,
                                file.path(dir, "single.nwk")))
    workers <- measure_r(c("future::plan(future::multisession, workers = 2)",
                           sprintf("ape::write.tree(greedy_consensus(%s, parallel = 'future'), '%s')",
                                   files, file.path(dir, "workers.nwk"))))
    row(sprintf("%d runs, one process, 1 thread", k), single)
    row(sprintf("%d runs, two workers  (this / one process)", k), workers, single)
    cat("    identical:", identical(newick_of(file.path(dir, "single.nwk")),
                                    newick_of(file.path(dir, "workers.nwk"))), "\n")
    unlink(runs)
  }
}
unlink(big)
}

# 3. 10,000 rooted trees x 2,000 tips, BEAST-like --------------------------
# TreeAnnotator as Debian installs it has a 3 GB heap; where it runs out,
# a twentieth of the trees is timed too, where both programs finish.
if (3L %in% parts) {
for (n3 in unique(as.integer(c(10000, 500) * scale))) {
  beast <- file.path(dir, "beast.trees")
  write_posterior_sample(beast, n3, 2000L, 3L, TRUE, TRUE)
  cat(sprintf("\n%d rooted trees x 2,000 tips (%.0f MB of NEXUS with TRANSLATE)\n", n3,
              file.size(beast) / 1e6))
  if (!has("mcc_tree")) {
    cat("  mcc_tree is not in this build: not measured\n")
    break
  }
  mcc <- measure_r(sprintf("invisible(mcc_tree('%s', heights = 'mean', threads = %dL))",
                           beast, threads))
  row(sprintf("mcc_tree(file, heights = 'mean', threads = %d)", threads), mcc)
  if (nzchar(Sys.which("treeannotator2"))) {
    unlink(file.path(dir, "ta.tree"))
    ta <- measure("treeannotator2", c("-burnin", "0", "-heights", "mean", basename(beast),
                                      "ta.tree"), output = file.path(dir, "ta.tree"))
    row("treeannotator2 -heights mean  (this / mcc_tree)", ta, mcc)
    if (!ta$finished && heap > 0) {
      launcher <- file.path(dir, "treeannotator-heap")
      writeLines(sub("^MAXMEM=[0-9]+", paste0("MAXMEM=", heap),
                     readLines(Sys.which("treeannotator2"))), launcher)
      Sys.chmod(launcher, "755")
      ta <- measure(launcher, c("-burnin", "0", "-heights", "mean", basename(beast), "ta.tree"),
                    output = file.path(dir, "ta.tree"))
      row(sprintf("  with a %d MB heap", heap), ta, mcc)
    }
  }
  unlink(beast)
}
}
