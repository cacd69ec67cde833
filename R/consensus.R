# The consensus methods on ape trees. Each takes the trees (a multiPhylo or a
# list of phylo), matches their tips by label and returns a labelled phylo
# whose node.label holds the support of each inner node.

# The cluster methods share one path: the trees as edge matrices, the
# routine's Newick text, the labelled result with its supports.
# `lengths` other than "none" sets edge lengths from the trees' (R/clades.R).
cluster_consensus <- function(routine, trees, caller, rooted, ..., lengths = "none") {
  input <- edge_input(trees, caller, rooted)
  newick <- .Call(routine, input$edges, input$n, ..., PACKAGE = "Palvetra")
  with_clade_lengths(cluster_result(newick, input, caller), trees, input$rooted,
                     lengths, caller)
}

greedy_consensus <- function(trees, rooted = NULL, lengths = c("none", "mean", "median")) {
  cluster_consensus("_Palvetra_greedyConsensusCpp", trees, "greedy_consensus", rooted,
                    lengths = match.arg(lengths))
}

loose_consensus <- function(trees, rooted = NULL, lengths = c("none", "mean", "median")) {
  cluster_consensus("_Palvetra_looseConsensusCpp", trees, "loose_consensus", rooted,
                    lengths = match.arg(lengths))
}

majority_plus_consensus <- function(trees, rooted = NULL,
                                    lengths = c("none", "mean", "median")) {
  cluster_consensus("_Palvetra_majorityPlusConsensusCpp", trees,
                    "majority_plus_consensus", rooted, lengths = match.arg(lengths))
}

frequency_difference_consensus <- function(trees, rooted = NULL,
                                           lengths = c("none", "mean", "median")) {
  cluster_consensus("_Palvetra_frequencyConsensusCpp", trees,
                    "frequency_difference_consensus", rooted, lengths = match.arg(lengths))
}

adams_consensus <- function(trees, rooted = NULL, lengths = c("none", "mean", "median")) {
  cluster_consensus("_Palvetra_adamsConsensusCpp", trees, "adams_consensus", rooted,
                    lengths = match.arg(lengths))
}

rstar_consensus <- function(trees, rooted = NULL, lengths = c("none", "mean", "median")) {
  cluster_consensus("_Palvetra_rStarConsensus", trees, "rstar_consensus", rooted,
                    lengths = match.arg(lengths))
}

local_consensus <- function(trees, min_nodes = TRUE, rooted = NULL,
                            lengths = c("none", "mean", "median")) {
  caller <- "local_consensus"
  lengths <- match.arg(lengths)
  check_flag(min_nodes, "min_nodes", caller)
  input <- edge_input(trees, caller, rooted)
  if (input$n > 20L)
    stop(caller, ": the local consensus takes at most 20 tips, not ",
         input$n, call. = FALSE)
  newick <- .Call("_Palvetra_localConsensus", input$edges, input$n, min_nodes,
                  PACKAGE = "Palvetra")
  with_clade_lengths(cluster_result(newick, input, caller), trees, input$rooted,
                     lengths, caller)
}

quartet_consensus <- function(trees, start = c("empty", "majority", "greedy"),
                              best_improvement = FALSE) {
  caller <- "quartet_consensus"
  start <- match.arg(start)
  check_flag(best_improvement, "best_improvement", caller)
  input <- edge_input(trees, caller, rooted = TRUE)
  if (input$n < 4L || input$n > 100L)
    stop(caller, ": the quartet consensus takes 4 to 100 tips, not ",
         input$n, call. = FALSE)
  selection <- .Call("_Palvetra_cpp_quartet_consensus", split_lists(input),
                     input$n, start == "majority", start == "greedy",
                     best_improvement, PACKAGE = "Palvetra")
  selection_result(selection, input)
}

transfer_consensus <- function(trees, normalize = TRUE,
                               best_improvement = FALSE,
                               start = c("empty", "majority"), threads = 1L) {
  caller <- "transfer_consensus"
  start <- match.arg(start)
  check_flag(normalize, "normalize", caller)
  check_flag(best_improvement, "best_improvement", caller)
  if (!is.numeric(threads) || length(threads) != 1L || is.na(threads) ||
      threads < 0 || threads != round(threads))
    stop(caller, ": threads must be a whole number, 0 to let OpenMP choose",
         call. = FALSE)
  input <- edge_input(trees, caller, rooted = TRUE)
  selection <- .Call("_Palvetra_cpp_transfer_consensus", split_lists(input),
                     input$n, normalize, best_improvement,
                     start == "majority", as.integer(threads),
                     PACKAGE = "Palvetra")
  selection_result(selection, input)
}

# Stops unless `value` is TRUE or FALSE.
check_flag <- function(value, name, caller) {
  if (!is.logical(value) || length(value) != 1L || is.na(value))
    stop(caller, ": ", name, " must be TRUE or FALSE", call. = FALSE)
}
