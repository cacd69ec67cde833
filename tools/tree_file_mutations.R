# Mutated tree files for read_trees' campaign in `make fuzz` (tools/fuzz.R):
# real files with bytes flipped, cut, inserted or compressed, and the
# judgement of one read (a sound multiPhylo, or read_trees' own error).

# Bytes inserted by the mutations: the formats' punctuation and words,
# numbers beyond the double range, and odd bytes.
tree_file_inserts <- c("(", ")", ",", ";", ":", "[", "]", "'", "\"", "''", "[&", "[&R]", "=",
                       ":1e999", ":-1e999", ":1e-400", ":0x1p3", ":NA", ":+-1.5", ":1e", ":",
                       ":nan", ":-inf", ":0x1.8", "END;", "end", "BEGIN TREES;", "TRANSLATE",
                       "tree x = ", "#NEXUS", "\r\n", "\n", "\t", "\001", "\377", "\303\251",
                       "\357\273\277")

tree_file_insert <- function(b, piece) {
  at <- sample(0:length(b), 1)
  c(b[seq_len(at)], piece, b[seq_len(length(b) - at) + at])
}

tree_file_compress <- function(b, open) {
  f <- tempfile()
  con <- open(f, "wb")
  writeBin(b, con)
  close(con)
  out <- readBin(f, "raw", file.size(f))
  unlink(f)
  out
}

# Each takes the bytes of a file and returns them mutated.
tree_file_mutations <- list(
  flip_bit = function(b) {
    i <- sample(length(b), 1)
    b[i] <- as.raw(bitwXor(as.integer(b[i]), bitwShiftL(1L, sample(0:7, 1))))
    b
  },
  random_byte = function(b) {
    b[sample(length(b), 1)] <- as.raw(sample(0:255, 1))
    b
  },
  truncate = function(b) b[seq_len(sample(0:(length(b) - 1L), 1))],
  delete_run = function(b) {
    at <- sample(length(b), 1)
    b[-(at:min(length(b), at + sample(0:20, 1)))]
  },
  duplicate_run = function(b) {
    at <- sample(length(b), 1)
    tree_file_insert(b, b[at:min(length(b), at + sample(0:200, 1))])
  },
  insert_token = function(b) tree_file_insert(b, charToRaw(sample(tree_file_inserts, 1))),
  insert_nul = function(b) tree_file_insert(b, as.raw(0)),
  huge_number = function(b) {
    digits <- sample(c(20, 400, 5000), 1)
    tree_file_insert(b, charToRaw(paste0(":", strrep("9", digits), sample(c("", "e999", ".5"), 1))))
  },
  length_token = function(b) {
    # Replace a branch length after a ':' with an odd number.
    colons <- which(b == charToRaw(":"))
    if (!length(colons)) return(b)
    at <- colons[sample(length(colons), 1)]
    end <- at
    while (end < length(b) && !rawToChar(b[end + 1L]) %in% c(",", ")", ";", "[")) end <- end + 1L
    token <- sample(c("1e999", "-1e999", "1e-400", "0x1p3", "NA", "+-1.5", "1e", "1.5.2", ".5",
                      "5.", "-0", "inf", "nan", "", " ", "1 2", "0x", strrep("1", 400)), 1)
    c(b[seq_len(at)], charToRaw(token), b[seq_len(length(b) - end) + end])
  },
  deep_nesting = function(b) {
    k <- sample(c(10, 1000, 100000), 1)
    piece <- if (runif(1) < 0.5) paste0(strrep("(", k), "x", strrep(")", k))
             else strrep(sample(c("(", ")", "[", "'("), 1), k)
    tree_file_insert(b, charToRaw(piece))
  },
  drop_semicolon = function(b) {
    semis <- which(b == charToRaw(";"))
    if (!length(semis)) return(b)
    b[-semis[sample(length(semis), 1)]]
  },
  line_ends = function(b) {
    text <- rawToChar(b[b != as.raw(0)])
    charToRaw(gsub("\n", sample(c("\r\n", "\r", " ", ""), 1), text, fixed = TRUE,
                   useBytes = TRUE))
  },
  insert_comment = function(b) {
    tree_file_insert(b, charToRaw(sample(c("[x]", "[a [nested; ] one]", "[&rate=1e999]", "[']",
                                           "[)(,;:]"), 1)))
  },
  quoted_label = function(b) {
    tree_file_insert(b, charToRaw(sample(c("'a(b);c'", "'it''s'", "\"q\"\"q\"", "''",
                                           "'END'", "' '"), 1)))
  },
  duplicate_line = function(b) {
    ends <- c(0L, which(b == as.raw(10L)))
    if (length(ends) < 2L) return(c(b, as.raw(10L), b))
    k <- sample(length(ends) - 1L, 1)
    line <- b[(ends[k] + 1L):ends[k + 1L]]
    tree_file_insert(b, line)
  },
  gzip_truncated = function(b) {
    z <- tree_file_compress(b, gzfile)
    z[seq_len(sample(0:(length(z) - 1L), 1))]
  },
  compressed_flip = function(b) {
    z <- tree_file_compress(b, sample(list(gzfile, bzfile, xzfile), 1)[[1]])
    i <- sample(length(z), 1)
    z[i] <- as.raw(bitwXor(as.integer(z[i]), bitwShiftL(1L, sample(0:7, 1))))
    z
  })

# Mutations that keep the text, only compressed: the read must give what
# the plain text gives.
tree_file_wrappers <- list(gzip = gzfile, bzip2 = bzfile, xz = xzfile)

# One draw: a source file's bytes under one to three mutations, and the
# arguments of the read.
draw_tree_file <- function(sources) {
  src <- sample(sources, 1)
  b <- readBin(src, "raw", file.size(src))
  kinds <- sample(names(tree_file_mutations), sample(1:3, 1), replace = TRUE)
  for (kind in kinds) {
    if (!length(b)) break
    b <- tree_file_mutations[[kind]](b)
  }
  wrap <- if (runif(1) < 0.1) sample(names(tree_file_wrappers), 1)
  args <- list()
  if (runif(1) < 0.2) args$skip <- sample(0:5, 1)
  if (runif(1) < 0.2) args$max_trees <- sample(c(0, 1, 3, Inf), 1)
  if (runif(1) < 0.2) args$burnin <- sample(c(0, 0.25, 0.5, 0.9, 1, 2, 50), 1)
  list(source = basename(src), mutations = kinds, bytes = b, wrap = wrap, args = args)
}

# Whether one tree of a read_trees result is a sound phylo: every node a
# child once but the root (ntip + 1), every tip a child, inner nodes
# numbered in preorder, one length per edge, one label per inner node.
tree_file_tree_sound <- function(tr, tips) {
  if (!inherits(tr, "phylo") || !is.matrix(tr$edge) || !is.integer(tr$edge) ||
      ncol(tr$edge) != 2L) return(FALSE)
  labels <- if (is.null(tips)) tr$tip.label else tips
  n <- length(labels)
  m <- tr$Nnode
  e <- tr$edge
  if (!is.character(labels) || anyNA(labels) || n < 1L || !is.integer(m) || length(m) != 1L)
    return(FALSE)
  if (nrow(e) != n + m - 1L) return(FALSE)
  if (nrow(e) == 0L) return(n == 1L && m == 0L)
  if (anyNA(e) || any(e < 1L) || any(e > n + m)) return(FALSE)
  if (any(e[, 1] <= n)) return(FALSE)
  if (!setequal(e[, 2], setdiff(seq_len(n + m), n + 1L)) || anyDuplicated(e[, 2])) return(FALSE)
  # Preorder: the row entering a parent comes before the parent's rows, and
  # inner nodes open in increasing numbers.
  entering <- integer(n + m)
  entering[e[, 2]] <- seq_len(nrow(e))
  parent_row <- entering[e[, 1]]
  if (any(e[, 1] != n + 1L & parent_row >= seq_len(nrow(e)))) return(FALSE)
  if (!identical(e[e[, 2] > n, 2], n + 1L + seq_len(m - 1L))) return(FALSE)
  if (!is.null(tr$edge.length) && (!is.double(tr$edge.length) || length(tr$edge.length) != nrow(e)))
    return(FALSE)
  if (!is.null(tr$node.label) && (!is.character(tr$node.label) || length(tr$node.label) != m))
    return(FALSE)
  TRUE
}

tree_file_result_sound <- function(x) {
  if (!inherits(x, "multiPhylo")) return(FALSE)
  tips <- attr(x, "TipLabel")
  if (!is.null(tips) && anyDuplicated(tips)) return(FALSE)
  all(vapply(unclass(x), tree_file_tree_sound, TRUE, tips = tips))
}

# A tree with its tips named, whatever order of tips numbers them.
tree_file_named_tree <- function(tr, tips) {
  labels <- if (is.null(tips)) tr$tip.label else tips
  n <- length(labels)
  child <- tr$edge[, 2]
  list(parent = tr$edge[, 1] - n,
       child = ifelse(child <= n, labels[pmin(child, n)], paste0("#", child - n)),
       rest = unclass(tr)[setdiff(names(tr), c("edge", "tip.label"))])
}

tree_file_named_trees <- function(x) {
  trees <- lapply(unclass(x), tree_file_named_tree, tips = attr(x, "TipLabel"))
  names(trees) <- names(x)
  trees
}

# What an error says, without the file, places and found text.
tree_file_error_kind <- function(message) {
  kind <- sub("^read_trees: [^:]*: ", "", message)
  kind <- gsub("line [0-9]+, column [0-9]+", "L:C", kind)
  kind <- sub(", found .*$", "", kind)
  gsub("[0-9]+", "N", kind)
}

# Reads a draw (written to `file`). Returns the fault (NULL when the read
# ended soundly) and how it ended: "trees", "no trees" or the kind of error.
# The compressed text must read as the plain one, and a choice of trees
# must be that run of the whole file's trees.
judge_tree_file <- function(draw, file) {
  read <- function(bytes, args) {
    writeBin(bytes, file)
    tryCatch(do.call(read_trees, c(list(file), args)),
             error = function(e) structure(conditionMessage(e), class = "failure"),
             warning = function(w) structure(paste("warning:", conditionMessage(w)),
                                             class = "failure"))
  }
  verdict <- function(fault, outcome) list(fault = fault, outcome = outcome)
  x <- read(draw$bytes, draw$args)
  if (inherits(x, "failure")) {
    outcome <- tree_file_error_kind(x)
    if (!startsWith(x, paste0("read_trees: ", file, ": ")) ||
        grepl("readTreeTextCpp|readFileBytesCpp|internal error|subscript out of bounds|NAs introduced|memory ran out", x))
      return(verdict(paste("unclear error:", x), outcome))
  } else {
    outcome <- if (length(x)) "trees" else "no trees"
    if (!tree_file_result_sound(x)) return(verdict("unsound result", outcome))
  }
  magic <- as.integer(draw$bytes[seq_len(min(3L, length(draw$bytes)))])
  compressed <- identical(magic[1:2], c(0x1fL, 0x8bL)) || identical(magic, c(0x42L, 0x5aL, 0x68L)) ||
    identical(magic, c(0xfdL, 0x37L, 0x7aL))
  if (!is.null(draw$wrap) && !compressed) {
    z <- read(tree_file_compress(draw$bytes, tree_file_wrappers[[draw$wrap]]), draw$args)
    if (!identical(unclass(z), unclass(x)) || !identical(attributes(z), attributes(x)))
      return(verdict(paste("compressed text read differently:", draw$wrap), outcome))
  }
  if (!inherits(x, "failure") && length(draw$args)) {
    whole <- read(draw$bytes, list())
    # A fault past the chosen trees is not seen by the choice.
    if (inherits(whole, "failure")) return(verdict(NULL, outcome))
    skip <- if (is.null(draw$args$skip)) 0 else draw$args$skip
    burnin <- if (is.null(draw$args$burnin)) 0 else draw$args$burnin
    drop <- skip + if (burnin < 1) floor(burnin * length(whole)) else burnin
    keep <- if (is.null(draw$args$max_trees)) Inf else draw$args$max_trees
    i <- seq_len(min(keep, length(whole) - drop)) + drop
    a <- tree_file_named_trees(x)
    b <- tree_file_named_trees(whole)[i]
    if (!identical(unname(a), unname(b)) || !identical(as.character(names(a)), as.character(names(b))))
      return(verdict("a choice of trees differs from that run of the whole file", outcome))
  }
  verdict(NULL, outcome)
}
