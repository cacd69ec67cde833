# The consensus methods on ape trees. Each takes the trees (a multiPhylo, a
# list of phylo or a tree file's name) and returns a labelled phylo whose
# node.label holds the support of each inner node. The trees cross into
# native code once: one routine checks them, matches their tips by label,
# runs the method and builds the result with its support.

cluster_consensus <- function(method, trees, caller, rooted, min_nodes = TRUE) {
  rooted <- check_rooted(rooted, caller)
  .Call(`_Palvetra_clusterConsensusPhyloCpp`, tree_list(trees, caller), method,
        rooted, caller, min_nodes)
}

greedy_consensus <- function(trees, rooted = NULL) {
  cluster_consensus("greedy", trees, "greedy_consensus", rooted)
}

loose_consensus <- function(trees, rooted = NULL) {
  cluster_consensus("loose", trees, "loose_consensus", rooted)
}

majority_plus_consensus <- function(trees, rooted = NULL) {
  cluster_consensus("majority_plus", trees, "majority_plus_consensus", rooted)
}

frequency_difference_consensus <- function(trees, rooted = NULL) {
  cluster_consensus("frequency_difference", trees, "frequency_difference_consensus",
                    rooted)
}

adams_consensus <- function(trees, rooted = NULL) {
  cluster_consensus("adams", trees, "adams_consensus", rooted)
}

rstar_consensus <- function(trees, rooted = NULL) {
  cluster_consensus("rstar", trees, "rstar_consensus", rooted)
}

local_consensus <- function(trees, min_nodes = TRUE, rooted = NULL) {
  caller <- "local_consensus"
  check_flag(min_nodes, "min_nodes", caller)
  cluster_consensus("local", trees, caller, rooted, min_nodes)
}

quartet_consensus <- function(trees, start = c("empty", "majority", "greedy"),
                              best_improvement = FALSE) {
  caller <- "quartet_consensus"
  start <- match.arg(start)
  check_flag(best_improvement, "best_improvement", caller)
  .Call(`_Palvetra_splitConsensusPhyloCpp`, tree_list(trees, caller), "quartet",
        caller, start == "majority", start == "greedy", best_improvement, FALSE, 1L)
}

transfer_consensus <- function(trees, normalize = TRUE,
                               best_improvement = FALSE,
                               start = c("empty", "majority"), threads = 1L) {
  caller <- "transfer_consensus"
  start <- match.arg(start)
  check_flag(normalize, "normalize", caller)
  check_flag(best_improvement, "best_improvement", caller)
  threads <- check_count(threads, "threads", caller, 0L, 1024L)
  .Call(`_Palvetra_splitConsensusPhyloCpp`, tree_list(trees, caller), "transfer",
        caller, start == "majority", FALSE, best_improvement, normalize, threads)
}
