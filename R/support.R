# Support of a reference tree's edges from bootstrap trees: the transfer
# bootstrap expectation and Felsenstein's bootstrap proportions. Both
# return the reference as given with node.label[k] the support of the edge
# above node nTip + k; one routine reads the trees, matches their tips to
# the reference's by label and sets the labels. Tree files are read
# natively and counted chunk by chunk.

transfer_support <- function(tree, trees, threads = 1L, burnin = 0,
                             parallel = c("threads", "future")) {
  caller <- "transfer_support"
  threads <- check_count(threads, "threads", caller, 0L, 1024L)
  parallel <- check_parallel(parallel, caller)
  if (streamed_files(trees))
    return(file_support(tree, trees, burnin, "transfer", caller, threads, parallel))
  trees <- support_trees(trees, burnin, caller)
  progress <- if (interactive()) bhv_progress()
  if (!is.null(progress)) on.exit(progress$close())
  .Call(`_Palvetra_supportPhyloCpp`, tree, trees, "transfer", caller, threads,
        progress$update)
}

split_support <- function(tree, trees, burnin = 0, threads = 1L,
                          parallel = c("threads", "future")) {
  caller <- "split_support"
  threads <- check_count(threads, "threads", caller, 0L, 1024L)
  parallel <- check_parallel(parallel, caller)
  if (streamed_files(trees))
    return(file_support(tree, trees, burnin, "split", caller, threads, parallel))
  .Call(`_Palvetra_supportPhyloCpp`, tree, support_trees(trees, burnin, caller), "split",
        caller, 1L, NULL)
}

# The support from tree files, read here or on the workers of a future plan.
file_support <- function(tree, files, burnin, measure, caller, threads, parallel) {
  burnin <- check_burnin(burnin, length(files), caller)
  if (parallel == "future")
    return(future_support(tree, files, burnin, measure, caller, threads))
  .Call(`_Palvetra_sampleSupportCpp`, tree, files, burnin, measure, caller, threads)
}

# The bootstrap trees as the phylo routine reads them: files read into R
# (pipes, or several files pooled) or the list given, after the burn-in.
support_trees <- function(trees, burnin, caller) {
  if (is_tree_files(trees)) return(runs_in_memory(trees, burnin, caller))
  burn_in(tree_list(trees, caller), burnin, caller)
}
