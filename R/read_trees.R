# Reading tree files (Newick or NEXUS, plain or compressed) into a
# multiPhylo, natively.

# Exported: see man/read_trees.Rd.
read_trees <- function(file, skip = 0L, max_trees = Inf, burnin = 0) {
  if (!is.character(file) || length(file) == 0L || anyNA(file) || !is.null(dim(file)))
    stop("read_trees: give the file as a path, or the files of several runs as paths",
         call. = FALSE)
  if (!is.numeric(skip) || length(skip) != 1L || is.na(skip) || skip < 0 ||
      skip != floor(skip) || is.infinite(skip))
    stop("read_trees: skip must be a whole number of 0 or more", call. = FALSE)
  if (!is.numeric(max_trees) || length(max_trees) != 1L || is.na(max_trees) ||
      max_trees < 0 || (is.finite(max_trees) && max_trees != floor(max_trees)))
    stop("read_trees: max_trees must be a whole number of 0 or more, or Inf",
         call. = FALSE)
  burnin <- check_burnin(burnin, length(file), "read_trees")
  raws <- lapply(seq_along(file), function(i) read_tree_file(file[i], skip, max_trees,
                                                             burnin[i]))
  if (length(raws) == 1L) return(phylo_from_read(raws[[1L]]))
  runs_as_multiphylo(raws)
}

# One file's trees as the native reader lists them.
read_tree_file <- function(file, skip, max_trees, burnin) {
  if (!file.exists(file))
    stop("read_trees: ", file, ": no such file", call. = FALSE)
  # Read once (a named pipe gives its bytes once), decompressed natively.
  text <- about_file(file, .Call(`_Palvetra_readFileBytesCpp`, file))
  about_file(file, .Call(`_Palvetra_readTreeTextCpp`, text, as.double(skip),
                         as.double(max_trees), as.double(burnin)))
}

# The trees of several runs, in run order, with the run of each tree in the
# attribute "run". The tips are kept once when every run keeps the same
# labels in the same order; otherwise each tree carries its own.
runs_as_multiphylo <- function(raws) {
  runs <- lapply(raws, phylo_from_read)
  shared <- lapply(runs, attr, "TipLabel")
  same <- !any(vapply(shared, is.null, TRUE)) &&
    all(vapply(shared, identical, TRUE, shared[[1L]]))
  if (!same)
    runs <- lapply(runs, function(trees) {
      labels <- attr(trees, "TipLabel")
      if (is.null(labels)) return(trees)
      attr(trees, "TipLabel") <- NULL
      lapply(trees, function(tr) {
        tr$tip.label <- labels
        tr
      })
    })
  named <- any(vapply(runs, function(trees) !is.null(names(trees)), TRUE))
  trees <- unlist(lapply(runs, function(trees) {
    if (named && is.null(names(trees))) names(trees) <- rep("", length(trees))
    unclass(trees)
  }), recursive = FALSE)
  if (!named) names(trees) <- NULL
  if (same) attr(trees, "TipLabel") <- shared[[1L]]
  attr(trees, "run") <- rep(seq_along(runs), lengths(runs))
  class(trees) <- "multiPhylo"
  trees
}

# The value of a native reader's call, its errors raised as read_trees' own
# about `file`.
about_file <- function(file, call) {
  tryCatch(call,
           error = function(e)
             stop("read_trees: ", file, ": ",
                  sub("^(readTreeTextCpp|readFileBytesCpp): ", "", conditionMessage(e)),
                  call. = FALSE))
}

# The native reader's list as a multiPhylo: label ids become labels, and
# where every tree has the same tips they are kept once, in "TipLabel".
phylo_from_read <- function(raw) {
  labels <- raw$labels
  trees <- lapply(raw$trees, function(tr) {
    if (!is.null(tr$node.label)) tr$node.label <- labels[tr$node.label]
    if (!is.null(tr$tip.label)) tr$tip.label <- labels[tr$tip.label]
    class(tr) <- "phylo"
    attr(tr, "order") <- "cladewise"
    tr
  })
  if (!is.null(raw$names) && any(nzchar(raw$names))) names(trees) <- raw$names
  if (!is.null(raw$shared)) attr(trees, "TipLabel") <- labels[raw$shared]
  class(trees) <- "multiPhylo"
  trees
}
