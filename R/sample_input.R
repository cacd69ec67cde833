# Samples given as tree files: one run per file, each with its burn-in, read
# and summarised natively without building R trees, on threads or on the
# workers of a future plan.

# Whether the user gave tree files (one or several paths).
is_tree_files <- function(trees) {
  is.character(trees) && length(trees) >= 1L && !anyNA(trees) && is.null(dim(trees))
}

# Whether some of the files can be read only once (pipes), which the
# native sample reader, opening a file more than once, cannot take.
reads_once <- function(files) any(.Call(`_Palvetra_sampleReadsOnceCpp`, files))

# The trees of such files, read into R with their burn-ins.
runs_in_memory <- function(files, burnin, caller) {
  burnin <- check_burnin(burnin, length(files), caller)
  as_caller(read_trees(files, burnin = burnin), caller)
}

# The burn-in of each of `runs` runs: one value for all or one per run, each
# a count of trees (1 or more) or a fraction in [0, 1).
check_burnin <- function(burnin, runs, caller) {
  if (!is.numeric(burnin) || !(length(burnin) %in% c(1L, runs)) || anyNA(burnin) ||
      any(burnin < 0) || any(is.infinite(burnin)) || any(burnin > 1 & burnin != floor(burnin)))
    stop(caller, ": burnin must be a count of trees (1 or more) or a fraction in [0, 1)",
         if (runs > 1L) ", one for all files or one per file", call. = FALSE)
  rep_len(as.numeric(burnin), runs)
}

# The trees a burn-in leaves of an in-memory list.
burn_in <- function(trees, burnin, caller) {
  burnin <- check_burnin(burnin, 1L, caller)
  if (burnin == 0) return(trees)
  n <- length(trees)
  dropped <- if (burnin >= 1) burnin else floor(burnin * n)
  if (dropped >= n)
    stop(caller, ": the burn-in of ", dropped, if (dropped == 1) " tree" else " trees",
         " removes all ", n, if (n == 1) " tree" else " trees", call. = FALSE)
  if (dropped == 0) return(trees)
  trees[-seq_len(dropped)]
}

# The consensus `method` of the trees of `files` (see the consensus
# functions), `options` being the methods' flags.
sample_consensus <- function(method, files, caller, rooted, burnin, threads, parallel,
                             options) {
  burnin <- check_burnin(burnin, length(files), caller)
  if (parallel == "future")
    return(sample_future_consensus(method, files, caller, rooted, burnin, threads, options))
  .Call(`_Palvetra_sampleConsensusCpp`, files, burnin, method, rooted, caller, threads,
        options)
}

# The methods' flags as the native routines take them.
method_options <- function(min_nodes = TRUE, start_majority = FALSE, start_greedy = FALSE,
                           best_improvement = FALSE, normalize = TRUE, lengths = "none") {
  list(min_nodes = min_nodes, start_majority = start_majority, start_greedy = start_greedy,
       best_improvement = best_improvement, normalize = normalize, lengths = lengths)
}

# One part of a sample read on a worker: its count or its trees, as a raw
# vector. It lives in the namespace, so a future carries the part and not
# the caller's frame.
sample_part <- function(part, labels, reference, counting, reroot, lengths, caller,
                        threads) {
  .Call(`_Palvetra_samplePartCpp`, part$files, part$first, part$last, part$burnin, labels,
        reference, counting, reroot, lengths, caller, threads)
}

# The parts the workers read: a run each when there are runs enough, else
# the runs' trees cut into consecutive ranges, about one per worker.
sample_parts <- function(files, burnin, probe, caller) {
  workers <- future::nbrOfWorkers()
  if (!is.finite(workers)) workers <- 4L
  first <- c(probe$first, rep(0, length(files) - 1L))
  if (length(files) >= workers)
    return(lapply(seq_along(files), function(i)
      list(files = files[i], first = first[i], last = Inf, burnin = burnin[i], run = i)))
  counts <- .Call(`_Palvetra_sampleTreeCountsCpp`, files, caller)
  for (i in seq_along(files)[-1L]) {
    first[i] <- if (burnin[i] >= 1) burnin[i] + 1 else floor(burnin[i] * counts[i]) + 1
    if (first[i] > counts[i])
      stop(caller, ": ", files[i], ": ",
           if (counts[i] == 0) "the file holds no tree" else
             paste0("the burn-in of ", first[i] - 1, " trees removes all ", counts[i],
                    if (counts[i] == 1) " tree" else " trees", " of the file"),
           call. = FALSE)
  }
  taken <- counts - first + 1
  pieces <- pmax(1L, round(workers * taken / sum(taken)))
  parts <- list()
  for (i in seq_along(files)) {
    cuts <- unique(floor(seq(first[i], counts[i] + 1, length.out = pieces[i] + 1)))
    for (k in seq_len(length(cuts) - 1L))
      parts[[length(parts) + 1L]] <- list(files = files[i], first = cuts[k],
                                          last = cuts[k + 1L] - 1, burnin = 0, run = i)
  }
  parts
}

# The consensus with the runs (or ranges of them) read on the workers of the
# user's future plan, each returning its count or its trees, merged in
# order: the same tree as in one process.
sample_future_consensus <- function(method, files, caller, rooted, burnin, threads, options) {
  if (!requireNamespace("future.apply", quietly = TRUE))
    stop(caller, ": parallel = \"future\" needs the package future.apply", call. = FALSE)
  probe <- .Call(`_Palvetra_sampleProbeCpp`, files, burnin, caller)
  parts <- sample_parts(files, burnin, probe, caller)
  lengths <- options$lengths != "none"
  counting <- method == "greedy" && !lengths
  run <- function(reroot, rooted) {
    values <- future.apply::future_lapply(parts, sample_part, labels = probe$labels,
                                          reference = probe$reference, counting = counting,
                                          reroot = reroot, lengths = lengths, caller = caller,
                                          threads = threads,
                                          future.seed = NULL, future.packages = "Palvetra")
    .Call(`_Palvetra_partsConsensusCpp`, values, probe$labels, method, rooted, caller,
          threads, options)
  }
  reroot <- counting && (identical(rooted, FALSE) || (is.na(rooted) && !probe$rooted))
  tree <- run(reroot, rooted)
  # Counted as rooted after the first tree, but some tree is not.
  if (is.null(tree)) tree <- run(TRUE, FALSE)
  tree
}

# A part's clade table, read on a worker (see sample_part).
sample_part_table <- function(part, n_run, labels, reference, as_rooted, caller, threads) {
  .Call(`_Palvetra_samplePartTableCpp`, part$files, part$first, part$last, part$burnin,
        as.integer(min(part$run, n_run)), n_run, labels, reference, as_rooted, caller,
        threads)
}

# The clade table of the runs counted on the workers of the user's future
# plan, a part each, merged in order: cladeCountsPhyloCpp's list (summary
# "counts", a run per file) or the majority tree of proportion p
# ("majority", one run), as in one process.
future_clade_table <- function(files, burnin, rooted, caller, threads, summary, p = 0.5) {
  if (!requireNamespace("future.apply", quietly = TRUE))
    stop(caller, ": parallel = \"future\" needs the package future.apply", call. = FALSE)
  probe <- .Call(`_Palvetra_sampleProbeCpp`, files, burnin, caller)
  parts <- sample_parts(files, burnin, probe, caller)
  n_run <- if (summary == "majority") 1L else length(files)
  run <- function(as_rooted) {
    values <- future.apply::future_lapply(parts, sample_part_table, n_run = n_run,
                                          labels = probe$labels,
                                          reference = probe$reference,
                                          as_rooted = as_rooted, caller = caller,
                                          threads = threads, future.seed = NULL,
                                          future.packages = "Palvetra")
    .Call(`_Palvetra_partsCladeTableCpp`, values, probe$labels, n_run, as_rooted, rooted,
          summary, as.double(p), caller)
  }
  out <- run(if (is.na(rooted)) probe$rooted else rooted)
  # Counted as rooted after the first tree, but some tree is not.
  if (is.null(out)) out <- run(FALSE)
  out
}

# A part's support sums, read on a worker (see sample_part).
sample_part_support <- function(part, tree, labels, reference, measure, caller, threads) {
  .Call(`_Palvetra_sampleSupportPartCpp`, tree, part$files, part$first, part$last,
        part$burnin, labels, reference, measure, caller, threads)
}

# The support of `tree` from the runs, each part's sums taken on a worker of
# the user's future plan and added up: the same as in one process.
future_support <- function(tree, files, burnin, measure, caller, threads) {
  if (!requireNamespace("future.apply", quietly = TRUE))
    stop(caller, ": parallel = \"future\" needs the package future.apply", call. = FALSE)
  probe <- .Call(`_Palvetra_sampleProbeCpp`, files, burnin, caller)
  parts <- sample_parts(files, burnin, probe, caller)
  values <- future.apply::future_lapply(parts, sample_part_support, tree = tree,
                                        labels = probe$labels, reference = probe$reference,
                                        measure = measure, caller = caller,
                                        threads = threads, future.seed = NULL,
                                        future.packages = "Palvetra")
  .Call(`_Palvetra_partsSupportCpp`, tree, values, probe$labels, measure, caller)
}

# The trees of the runs read on the workers of the user's future plan, a
# part each, in order: samplePartCpp's parts with lengths, the run of each
# part, and the tips' labels.
future_sample_trees <- function(files, burnin, caller, threads) {
  if (!requireNamespace("future.apply", quietly = TRUE))
    stop(caller, ": parallel = \"future\" needs the package future.apply", call. = FALSE)
  probe <- .Call(`_Palvetra_sampleProbeCpp`, files, burnin, caller)
  parts <- sample_parts(files, burnin, probe, caller)
  values <- future.apply::future_lapply(parts, sample_part, labels = probe$labels,
                                        reference = probe$reference, counting = FALSE,
                                        reroot = FALSE, lengths = TRUE, caller = caller,
                                        threads = threads, future.seed = NULL,
                                        future.packages = "Palvetra")
  list(parts = values, run = vapply(parts, function(p) as.integer(p$run), 0L),
       labels = probe$labels)
}
