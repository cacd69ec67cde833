# Turning the user's trees into what the native routines read.

# `expr`, with an error of the exported function it calls ("read_trees: ...")
# worded for `caller`, the function the user called.
as_caller <- function(expr, caller) {
  tryCatch(expr, error = function(e)
    stop(caller, ": ", sub("^[a-z_]+: ", "", conditionMessage(e)), call. = FALSE))
}

# The trees an exported function was given, as the list the native reader
# takes: a multiPhylo or a list of phylo as it is, or the trees of a Newick
# or NEXUS file. Each element is checked natively.
tree_list <- function(trees, caller) {
  if (is.character(trees) && length(trees) == 1L && !is.na(trees))
    trees <- as_caller(read_trees(trees), caller)
  if (inherits(trees, "phylo"))
    stop(caller, ": give at least one tree as a multiPhylo or a list of ",
         "phylo objects, not a single phylo", call. = FALSE)
  if (!is.list(trees) || is.data.frame(trees) || length(trees) == 0L)
    stop(caller, ": give at least one tree as a multiPhylo or a list of ",
         "phylo objects", call. = FALSE)
  trees
}
