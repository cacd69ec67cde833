# The consensus methods on ape trees. Each takes the trees (a multiPhylo, a
# list of phylo, or the names of tree files, one run per file) and returns a
# labelled phylo whose node.label holds the support of each inner node. Ape
# trees cross into native code once: one routine checks them, matches their
# tips by label, runs the method and builds the result with its support.
# Files are read natively by the sample reader and never become R trees.
# With lengths "mean" or "median" the result's edges take the mean or median
# length of their clusters over the trees holding them (see annotate_tree).

cluster_consensus <- function(method, trees, caller, rooted, burnin, threads, parallel,
                              min_nodes = TRUE, lengths = "none") {
  rooted <- check_rooted(rooted, caller)
  threads <- check_count(threads, "threads", caller, 0L, 1024L)
  parallel <- check_parallel(parallel, caller)
  if (is_tree_files(trees)) {
    if (!reads_once(trees))
      return(sample_consensus(method, trees, caller, rooted, burnin, threads, parallel,
                              method_options(min_nodes = min_nodes, lengths = lengths)))
    trees <- runs_in_memory(trees, burnin, caller)
    burnin <- 0
  }
  trees <- burn_in(tree_list(trees, caller), burnin, caller)
  .Call(`_Palvetra_clusterConsensusPhyloCpp`, trees, method, rooted, caller, min_nodes,
        lengths)
}

split_consensus <- function(method, trees, caller, burnin, threads, parallel, options) {
  threads <- check_count(threads, "threads", caller, 0L, 1024L)
  parallel <- check_parallel(parallel, caller)
  if (is_tree_files(trees)) {
    if (!reads_once(trees))
      return(sample_consensus(method, trees, caller, NA, burnin, threads, parallel, options))
    trees <- runs_in_memory(trees, burnin, caller)
    burnin <- 0
  }
  trees <- burn_in(tree_list(trees, caller), burnin, caller)
  .Call(`_Palvetra_splitConsensusPhyloCpp`, trees, method, caller, options$start_majority,
        options$start_greedy, options$best_improvement, options$normalize, threads,
        options$lengths)
}

greedy_consensus <- function(trees, rooted = NULL, lengths = c("none", "mean", "median"),
                             burnin = 0, threads = 1L, parallel = c("threads", "future")) {
  cluster_consensus("greedy", trees, "greedy_consensus", rooted, burnin, threads, parallel,
                    lengths = match.arg(lengths))
}

loose_consensus <- function(trees, rooted = NULL, lengths = c("none", "mean", "median"),
                            burnin = 0, threads = 1L, parallel = c("threads", "future")) {
  cluster_consensus("loose", trees, "loose_consensus", rooted, burnin, threads, parallel,
                    lengths = match.arg(lengths))
}

majority_plus_consensus <- function(trees, rooted = NULL,
                                    lengths = c("none", "mean", "median"), burnin = 0,
                                    threads = 1L, parallel = c("threads", "future")) {
  cluster_consensus("majority_plus", trees, "majority_plus_consensus", rooted, burnin,
                    threads, parallel, lengths = match.arg(lengths))
}

frequency_difference_consensus <- function(trees, rooted = NULL,
                                           lengths = c("none", "mean", "median"),
                                           burnin = 0, threads = 1L,
                                           parallel = c("threads", "future")) {
  cluster_consensus("frequency_difference", trees, "frequency_difference_consensus",
                    rooted, burnin, threads, parallel, lengths = match.arg(lengths))
}

adams_consensus <- function(trees, rooted = NULL, lengths = c("none", "mean", "median"),
                            burnin = 0, threads = 1L, parallel = c("threads", "future")) {
  cluster_consensus("adams", trees, "adams_consensus", rooted, burnin, threads, parallel,
                    lengths = match.arg(lengths))
}

rstar_consensus <- function(trees, rooted = NULL, lengths = c("none", "mean", "median"),
                            burnin = 0, threads = 1L, parallel = c("threads", "future")) {
  cluster_consensus("rstar", trees, "rstar_consensus", rooted, burnin, threads, parallel,
                    lengths = match.arg(lengths))
}

local_consensus <- function(trees, min_nodes = TRUE, rooted = NULL,
                            lengths = c("none", "mean", "median"), burnin = 0,
                            threads = 1L, parallel = c("threads", "future")) {
  caller <- "local_consensus"
  lengths <- match.arg(lengths)
  check_flag(min_nodes, "min_nodes", caller)
  cluster_consensus("local", trees, caller, rooted, burnin, threads, parallel, min_nodes,
                    lengths)
}

quartet_consensus <- function(trees, start = c("empty", "majority", "greedy"),
                              best_improvement = FALSE,
                              lengths = c("none", "mean", "median"), burnin = 0,
                              threads = 1L, parallel = c("threads", "future")) {
  caller <- "quartet_consensus"
  start <- match.arg(start)
  lengths <- match.arg(lengths)
  check_flag(best_improvement, "best_improvement", caller)
  split_consensus("quartet", trees, caller, burnin, threads, parallel,
                  method_options(start_majority = start == "majority",
                                 start_greedy = start == "greedy",
                                 best_improvement = best_improvement, normalize = FALSE,
                                 lengths = lengths))
}

transfer_consensus <- function(trees, normalize = TRUE,
                               best_improvement = FALSE,
                               start = c("empty", "majority"), threads = 1L,
                               lengths = c("none", "mean", "median"), burnin = 0,
                               parallel = c("threads", "future")) {
  caller <- "transfer_consensus"
  start <- match.arg(start)
  lengths <- match.arg(lengths)
  check_flag(normalize, "normalize", caller)
  check_flag(best_improvement, "best_improvement", caller)
  split_consensus("transfer", trees, caller, burnin, threads, parallel,
                  method_options(start_majority = start == "majority",
                                 best_improvement = best_improvement, normalize = normalize,
                                 lengths = lengths))
}
