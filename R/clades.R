# Posterior summaries of tree samples: split frequencies per run, their
# average standard deviation, the majority-rule menu, annotated trees and
# the maximum clade credibility tree. Each is one reading of the native
# clade table of the sample (src/clades/).

# The sample as the clade routines read it: its trees, the runs one after
# another (a multiPhylo or a list of phylo), each tree's run and the runs'
# names. `trees` is several file names (a run each), a list of multiPhylo
# (a run each), or anything the consensus functions take (one run).
# `burnin` is a count of trees (1 or more) or a fraction in [0, 1) of each
# run, rounded down.
sample_runs <- function(trees, burnin, caller) {
  if (!is.numeric(burnin) || length(burnin) != 1L || is.na(burnin) || burnin < 0 ||
      (burnin > 1 && burnin != floor(burnin)) || is.infinite(burnin))
    stop(caller, ": burnin must be a count of trees (1 or more) or a fraction ",
         "in [0, 1)", call. = FALSE)
  if (is.character(trees) && length(trees) >= 1L && !anyNA(trees)) {
    names <- basename(trees)
    runs <- lapply(trees, function(file) as_caller(read_trees(file, burnin = burnin), caller))
    burnin <- 0
  } else if (is.list(trees) && !inherits(trees, "multiPhylo") && length(trees) &&
             all(vapply(trees, inherits, NA, "multiPhylo"))) {
    names <- names(trees)
    runs <- unclass(trees)
  } else {
    names <- NULL
    runs <- list(tree_list(trees, caller))
  }
  if (is.null(names) || any(!nzchar(names)) || anyDuplicated(names))
    names <- paste0("run", seq_along(runs))
  for (r in seq_along(runs)) {
    n <- length(runs[[r]])
    drop <- if (burnin < 1) floor(burnin * n) else burnin
    if (drop >= n)
      stop(caller, ": the burn-in of ", drop, " tree(s) leaves none of the ", n,
           " tree(s) of run ", names[r], call. = FALSE)
    if (drop > 0) runs[[r]] <- runs[[r]][-seq_len(drop)]
  }
  run <- rep.int(seq_along(runs), lengths(runs))
  if (length(runs) == 1L) {
    trees <- runs[[1L]]
  } else {
    # one list of phylo, each tree with its own labels
    runs <- lapply(runs, function(x)
      if (is.null(attr(x, "TipLabel"))) x else ape::.uncompressTipLabel(x))
    trees <- unlist(lapply(runs, unclass), recursive = FALSE)
  }
  list(trees = trees, run = run, names = names)
}

# Whether the sample is tree files the native sample reader takes (not
# pipes, which are read into R by sample_runs).
streamed_files <- function(trees) is_tree_files(trees) && !reads_once(trees)

# Runs named after their files, or run1, run2, ... when the names are empty
# or repeat.
run_names <- function(names, runs) {
  if (is.null(names) || any(!nzchar(names)) || anyDuplicated(names))
    names <- paste0("run", seq_len(runs))
  names
}

# The clade counts of the sample (cladeCountsPhyloCpp's list) with the names
# of its runs.
clade_counts <- function(trees, burnin, rooted, caller, threads, parallel = "threads") {
  if (streamed_files(trees)) {
    burnin <- check_burnin(burnin, length(trees), caller)
    counts <- if (parallel == "future")
      future_clade_table(trees, burnin, rooted, caller, threads, "counts")
    else
      .Call(`_Palvetra_sampleCladeCountsCpp`, trees, burnin, rooted, caller, threads)
    counts$names <- run_names(basename(trees), length(trees))
    return(counts)
  }
  sample <- sample_runs(trees, burnin, caller)
  counts <- .Call(`_Palvetra_cladeCountsPhyloCpp`, sample$trees, sample$run, rooted, caller)
  counts$names <- sample$names
  counts
}

# Exported: see man/split_frequencies.Rd.
split_frequencies <- function(trees, burnin = 0, rooted = NULL, threads = 1L,
                              parallel = c("threads", "future")) {
  caller <- "split_frequencies"
  rooted <- check_rooted(rooted, caller)
  threads <- check_count(threads, "threads", caller, 0L, 1024L)
  parallel <- check_parallel(parallel, caller)
  split_table(clade_counts(trees, burnin, rooted, caller, threads, parallel))
}

# One row per non-trivial split (cluster), as split_frequencies returns it.
split_table <- function(counts) {
  count <- counts$count
  runs <- length(counts$trees)
  per_run <- count / rep(counts$trees, each = nrow(count))
  out <- data.frame(pattern = counts$pattern, count = as.integer(rowSums(count)),
                    stringsAsFactors = FALSE)
  out$frequency <- out$count / sum(counts$trees)
  for (r in seq_len(runs)) out[[counts$names[r]]] <- per_run[, r]
  if (runs > 1L) {
    centred <- per_run - rowMeans(per_run)
    out$sd <- sqrt(rowSums(centred^2) / (runs - 1L))
  } else {
    out$sd <- rep(NA_real_, nrow(out))
  }
  out$min <- if (nrow(out)) apply(per_run, 1L, min) else numeric(0)
  out$max <- if (nrow(out)) apply(per_run, 1L, max) else numeric(0)
  out
}

# Exported: see man/asdsf.Rd.
asdsf <- function(trees, burnin = 0, min_frequency = 0.1, threads = 1L,
                  parallel = c("threads", "future")) {
  caller <- "asdsf"
  check_fraction(min_frequency, "min_frequency", caller)
  threads <- check_count(threads, "threads", caller, 0L, 1024L)
  parallel <- check_parallel(parallel, caller)
  if (streamed_files(trees) && length(trees) < 2L)
    stop(caller, ": the standard deviation of split frequencies needs at least ",
         "two runs", call. = FALSE)
  counts <- clade_counts(trees, burnin, NA, caller, threads, parallel)
  if (length(counts$names) < 2L)
    stop(caller, ": the standard deviation of split frequencies needs at least ",
         "two runs", call. = FALSE)
  table_asdsf(split_table(counts), min_frequency)
}

# The mean standard deviation across runs of the splits of a
# split_frequencies table that reach min_frequency in some run (MrBayes'
# rule), NA when none does.
table_asdsf <- function(table, min_frequency) {
  keep <- table$max >= min_frequency
  if (!any(keep)) return(NA_real_)
  mean(table$sd[keep])
}

# Exported: see man/majority_consensus.Rd.
majority_consensus <- function(trees, p = 0.5, rooted = NULL,
                               lengths = c("none", "mean", "median"), burnin = 0,
                               threads = 1L, parallel = c("threads", "future")) {
  caller <- "majority_consensus"
  lengths <- match.arg(lengths)
  if (!is.numeric(p) || length(p) != 1L || is.na(p) || p < 0.5 || p > 1)
    stop(caller, ": p must be a number between 0.5 and 1", call. = FALSE)
  rooted <- check_rooted(rooted, caller)
  threads <- check_count(threads, "threads", caller, 0L, 1024L)
  parallel <- check_parallel(parallel, caller)
  if (streamed_files(trees) && parallel == "future" && lengths == "none")
    return(future_clade_table(trees, check_burnin(burnin, length(trees), caller), rooted,
                              caller, threads, "majority", p))
  if (streamed_files(trees))
    return(.Call(`_Palvetra_sampleMajorityCpp`, trees,
                 check_burnin(burnin, length(trees), caller), as.double(p), rooted, lengths,
                 caller, threads))
  .Call(`_Palvetra_majorityPhyloCpp`, sample_runs(trees, burnin, caller)$trees, as.double(p),
        rooted, lengths, caller)
}

# The native annotations as one data.frame row per node.
annotation_frame <- function(a, n_trees) {
  count <- a$count
  a$count <- NULL
  out <- data.frame(support = rowSums(count) / n_trees)
  for (key in names(a)) out[[key]] <- a[[key]]
  out
}

# The tree annotated from the sample: support as node labels, mean lengths
# as edge lengths (when the sample has lengths), and the annotations.
with_annotations <- function(tree, annotations, lengths, rooted) {
  n <- length(tree$tip.label)
  inner <- nrow(annotations) - n
  # the count of inner nodes the gate read, whatever the object said
  if (!identical(tree$Nnode, inner)) tree$Nnode <- inner
  tree$node.label <- annotations$support[-seq_len(n)]
  if (lengths) {
    len <- annotations$length_mean[tree$edge[, 2L]]
    len[is.nan(len)] <- NA_real_
    root <- n + 1L
    root_edges <- tree$edge[, 1L] == root
    # Unrooted, the two edges at a bifurcating root are one split: each
    # takes half of its length.
    if (!rooted && sum(root_edges) == 2L) len[root_edges] <- len[root_edges] / 2
    tree$edge.length <- len
  }
  tree$annotations <- annotations
  tree
}

# Exported: see man/annotate_tree.Rd.
annotate_tree <- function(tree, trees, burnin = 0, rooted = NULL, threads = 1L,
                          parallel = c("threads", "future")) {
  caller <- "annotate_tree"
  if (!inherits(tree, "phylo"))
    stop(caller, ": tree must be a phylo object", call. = FALSE)
  threads <- check_count(threads, "threads", caller, 0L, 1024L)
  rooted <- check_rooted(rooted, caller)
  parallel <- check_parallel(parallel, caller)
  if (streamed_files(trees) && parallel == "future") {
    read <- future_sample_trees(trees, check_burnin(burnin, length(trees), caller), caller,
                                threads)
    a <- .Call(`_Palvetra_partsAnnotateCpp`, tree, read$parts, read$run, length(trees),
               read$labels, rooted, caller, threads)
    n_trees <- a$sample_trees
    a$sample_trees <- NULL
  } else if (streamed_files(trees)) {
    a <- .Call(`_Palvetra_sampleAnnotateCpp`, tree, trees,
               check_burnin(burnin, length(trees), caller), rooted, caller, threads)
    n_trees <- a$sample_trees
    a$sample_trees <- NULL
  } else {
    sample <- sample_runs(trees, burnin, caller)
    a <- .Call(`_Palvetra_annotatePhyloCpp`, tree, sample$trees, sample$run, rooted, caller,
               threads)
    n_trees <- length(sample$run)
  }
  if (!is.null(a$tree)) tree <- a$tree
  decided <- a$rooted
  lengths <- a$lengths
  a$rooted <- a$lengths <- a$tree <- NULL
  with_annotations(tree, annotation_frame(a, n_trees), lengths, decided)
}

# Exported: see man/mcc_tree.Rd.
mcc_tree <- function(trees, heights = c("ca", "mean", "median", "keep"), burnin = 0,
                     threads = 1L, parallel = c("threads", "future")) {
  caller <- "mcc_tree"
  heights <- match.arg(heights)
  threads <- check_count(threads, "threads", caller, 0L, 1024L)
  parallel <- check_parallel(parallel, caller)
  if (streamed_files(trees) && parallel == "future") {
    read <- future_sample_trees(trees, check_burnin(burnin, length(trees), caller), caller,
                                threads)
    best <- .Call(`_Palvetra_partsMccCpp`, read$parts, read$run, length(trees), read$labels,
                  heights, caller, threads)
    n_trees <- best$sample_trees
  } else if (streamed_files(trees)) {
    best <- .Call(`_Palvetra_sampleMccCpp`, trees, check_burnin(burnin, length(trees), caller),
                  heights, caller, threads)
    n_trees <- best$sample_trees
  } else {
    sample <- sample_runs(trees, burnin, caller)
    best <- .Call(`_Palvetra_mccPhyloCpp`, sample$trees, sample$run, heights, caller, threads)
    n_trees <- length(sample$run)
  }
  tree <- best$tree
  tree$annotations <- annotation_frame(best$annotations, n_trees)
  attr(tree, "heights") <- heights
  attr(tree, "log_clade_credibility") <- best$log_credibility
  attr(tree, "sample_tree") <- best$sample_tree
  tree
}

# Exported: see man/write_annotated_nexus.Rd.
write_annotated_nexus <- function(tree, file) {
  caller <- "write_annotated_nexus"
  if (!inherits(tree, "phylo"))
    stop(caller, ": tree must be a phylo object", call. = FALSE)
  if (!is.character(file) || length(file) != 1L || is.na(file))
    stop(caller, ": give the file as one path", call. = FALSE)
  n <- length(tree$tip.label)
  labels <- nexus_label(tree$tip.label)
  node_text <- node_annotation_text(tree)
  edge <- tree$edge
  nodes <- n + tree$Nnode
  length_text <- character(nodes)
  if (!is.null(tree$edge.length))
    length_text[edge[, 2L]] <- ifelse(is.na(tree$edge.length), "",
                                      paste0(":", number_text(tree$edge.length)))
  # Each node's text from its children's, children before parents.
  tree <- ape::reorder.phylo(tree, "postorder")
  edge <- tree$edge
  text <- character(nodes)
  text[seq_len(n)] <- as.character(seq_len(n))
  parts <- vector("list", nodes)
  for (r in seq_len(nrow(edge))) {
    child <- edge[r, 2L]
    piece <- paste0(if (child > n) paste0("(", paste(parts[[child]], collapse = ","), ")")
                    else text[child], node_text[child], length_text[child])
    parts[[edge[r, 1L]]] <- c(parts[[edge[r, 1L]]], piece)
  }
  root <- n + 1L
  newick <- paste0("(", paste(parts[[root]], collapse = ","), ")", node_text[root], ";")
  lines <- c("#NEXUS", "", "Begin taxa;", paste0("\tDimensions ntax=", n, ";"),
             "\tTaxlabels", paste0("\t\t", labels), "\t\t;", "End;", "",
             "Begin trees;", "\tTranslate",
             paste0("\t\t", seq_len(n), " ", labels, c(rep(",", n - 1L), "")), "\t\t;",
             paste0("tree TREE1 = ", if (ape::is.rooted(tree)) "[&R] " else "[&U] ", newick),
             "End;")
  writeLines(lines, file)
  invisible(file)
}

# Labels as NEXUS words: quoted, with quotes doubled, unless plain.
nexus_label <- function(labels) {
  plain <- grepl("^[A-Za-z0-9_.|-]+$", labels)
  ifelse(plain, labels, paste0("'", gsub("'", "''", labels, fixed = TRUE), "'"))
}

number_text <- function(x) sprintf("%.15g", x)

# TreeAnnotator's keys per node, from the tree's annotations: "[&...]" or "".
node_annotation_text <- function(tree) {
  a <- tree$annotations
  nodes <- length(tree$tip.label) + tree$Nnode
  if (is.null(a)) {
    out <- character(nodes)
    if (!is.null(tree$node.label)) {
      support <- suppressWarnings(as.numeric(tree$node.label))
      inner <- length(tree$tip.label) + seq_len(tree$Nnode)
      out[inner] <- ifelse(is.na(support), "", paste0("[&posterior=", number_text(support), "]"))
    }
    return(out)
  }
  height <- if (identical(attr(tree, "heights"), "ca")) a$height_ca else a$height_mean
  keys <- list(
    posterior = a$support,
    height = height,
    height_median = a$height_median,
    "height_95%_HPD" = interval_text(a$height_hpd_low, a$height_hpd_high),
    length = a$length_mean,
    length_median = a$length_median,
    "length_95%_HPD" = interval_text(a$length_hpd_low, a$length_hpd_high))
  items <- matrix("", nodes, length(keys))
  for (k in seq_along(keys)) {
    value <- keys[[k]]
    if (is.null(value)) next
    text <- if (is.character(value)) value else ifelse(is.na(value), NA, number_text(value))
    items[, k] <- ifelse(is.na(text), "", paste0(names(keys)[k], "=", text))
  }
  vapply(seq_len(nodes), function(v) {
    set <- items[v, nzchar(items[v, ])]
    if (length(set)) paste0("[&", paste(set, collapse = ","), "]") else ""
  }, "")
}

interval_text <- function(low, high) {
  if (is.null(low)) return(NULL)
  ifelse(is.na(low) | is.na(high), NA,
         paste0("{", number_text(low), ",", number_text(high), "}"))
}
