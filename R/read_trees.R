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
  text <- read_file_bytes(file)
  raw <- tryCatch(
    .Call("_Palvetra_readTreeTextCpp", text, as.double(skip),
          as.double(max_trees), as.double(burnin), PACKAGE = "Palvetra"),
    error = function(e)
      stop("read_trees: ", file, ": ",
           sub("^readTreeTextCpp: ", "", conditionMessage(e)), call. = FALSE))
  phylo_from_read(raw)
}

# The file's bytes; gzip, bzip2 and xz files are decompressed on the way.
read_file_bytes <- function(file) {
  size <- file.size(file)
  con <- file(file, "rb")
  magic <- readBin(con, "raw", 6L)
  close(con)
  compressed <- length(magic) >= 2L &&
    (identical(magic[1:2], as.raw(c(0x1f, 0x8b))) ||           # gzip
     (length(magic) >= 3L &&
      identical(magic[1:3], as.raw(c(0x42, 0x5a, 0x68)))) ||     # bzip2
     (length(magic) == 6L &&
      identical(magic, as.raw(c(0xfd, 0x37, 0x7a, 0x58, 0x5a, 0x00)))))  # xz
  if (!compressed) return(readBin(file, "raw", size))
  con <- gzfile(file, "rb")
  on.exit(close(con))
  chunks <- list()
  chunk <- max(size * 4, 2^20)
  repeat {
    bytes <- readBin(con, "raw", chunk)
    if (!length(bytes)) break
    chunks[[length(chunks) + 1L]] <- bytes
  }
  if (!length(chunks)) return(raw(0))
  unlist(chunks, use.names = FALSE)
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
