# Reading tree files (Newick or NEXUS, plain or compressed) into a
# multiPhylo, natively.

# Exported: see man/read_trees.Rd.
read_trees <- function(file, skip = 0L, max_trees = Inf, burnin = 0) {
  if (!is.character(file) || length(file) != 1L || is.na(file))
    stop("read_trees: give the file as one path", call. = FALSE)
  if (!is.numeric(skip) || length(skip) != 1L || is.na(skip) || skip < 0 ||
      skip != floor(skip) || is.infinite(skip))
    stop("read_trees: skip must be a whole number of 0 or more", call. = FALSE)
  if (!is.numeric(max_trees) || length(max_trees) != 1L || is.na(max_trees) ||
      max_trees < 0 || (is.finite(max_trees) && max_trees != floor(max_trees)))
    stop("read_trees: max_trees must be a whole number of 0 or more, or Inf",
         call. = FALSE)
  if (!is.numeric(burnin) || length(burnin) != 1L || is.na(burnin) || burnin < 0 ||
      is.infinite(burnin) || (burnin > 1 && burnin != floor(burnin)))
    stop("read_trees: burnin must be a count of trees (1 or more) or a fraction in [0, 1)",
         call. = FALSE)
  if (!file.exists(file))
    stop("read_trees: ", file, ": no such file", call. = FALSE)
  # Read once (a named pipe gives its bytes once), decompressed natively.
  text <- about_file(file, .Call(`_Palvetra_readFileBytesCpp`, file))
  raw <- about_file(file, .Call(`_Palvetra_readTreeTextCpp`, text, as.double(skip),
                                as.double(max_trees), as.double(burnin)))
  phylo_from_read(raw)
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
