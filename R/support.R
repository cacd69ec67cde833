# Support of a reference tree's edges from bootstrap trees: the transfer
# bootstrap expectation and Felsenstein's bootstrap proportions. Both
# return the reference as given with node.label[k] the support of the edge
# above node nTip + k; one routine reads the trees, matches their tips to
# the reference's by label and sets the labels.

transfer_support <- function(tree, trees, threads = 1L) {
  caller <- "transfer_support"
  threads <- check_count(threads, "threads", caller, 0L, 1024L)
  trees <- tree_list(trees, caller)
  progress <- if (interactive()) bhv_progress()
  if (!is.null(progress)) on.exit(progress$close())
  .Call(`_Palvetra_supportPhyloCpp`, tree, trees, "transfer", caller, threads,
        progress$update)
}

split_support <- function(tree, trees) {
  caller <- "split_support"
  .Call(`_Palvetra_supportPhyloCpp`, tree, tree_list(trees, caller), "split", caller,
        1L, NULL)
}
