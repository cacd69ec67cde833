# Turning the user's trees into what the native routines read.

# The trees an exported function was given, as the list the native reader
# takes: a multiPhylo or a list of phylo as it is, or the trees of a Newick
# or NEXUS file. Each element is checked natively.
tree_list <- function(trees, caller) {
  if (is.character(trees) && length(trees) == 1L && !is.na(trees))
    trees <- tryCatch(read_trees(trees), error = function(e)
      stop(caller, ": ", sub("^read_trees: ", "", conditionMessage(e)), call. = FALSE))
  if (inherits(trees, "phylo"))
    stop(caller, ": give at least one tree as a multiPhylo or a list of ",
         "phylo objects, not a single phylo", call. = FALSE)
  if (!is.list(trees) || is.data.frame(trees) || length(trees) == 0L)
    stop(caller, ": give at least one tree as a multiPhylo or a list of ",
         "phylo objects", call. = FALSE)
  trees
}
