# read_trees on the inputs a new user meets beyond well-formed files: a
# burn-in, an empty selection, broken or special files, numbers as ape
# reads them, a NEXUS tree missing its ';'.

text_file <- function(lines, ext = ".tre") {
  f <- tempfile(fileext = ext)
  writeLines(lines, f)
  f
}

same_trees <- function(x, y) {
  expect_identical(lapply(unclass(x), unclass), lapply(unclass(y), unclass))
  expect_identical(attr(x, "TipLabel"), attr(y, "TipLabel"))
  expect_identical(names(x), names(y))
}

# The trees i of a multiPhylo read from a file, as read_trees returns them.
trees_at <- function(x, i) {
  out <- unclass(x)[i]
  attributes(out) <- c(attributes(out), attributes(x)[c("TipLabel", "class")])
  if (!is.null(names(x))) names(out) <- names(x)[i]
  out
}

test_that("max_trees = 0 returns no trees from Newick and NEXUS files", {
  newick <- text_file(c("((a,b),c);", "((a,c),b);"))
  nexus <- text_file(c("#NEXUS", "begin trees;", "tree one = ((a,b),c);",
                       "tree two = ((a,c),b);", "end;"), ".nex")
  for (f in c(newick, nexus)) {
    x <- read_trees(f, max_trees = 0)
    expect_s3_class(x, "multiPhylo")
    expect_length(x, 0L)
    expect_length(read_trees(f, skip = 1, max_trees = 0), 0L)
  }
  # A file without any tree is still refused.
  empty <- tempfile()
  writeBin(raw(0), empty)
  expect_error(read_trees(empty, max_trees = 0),
               "line 1, column 1: expected a tree, found the end of the text", fixed = TRUE)
})

test_that("burnin drops a count or a fraction of the file's trees from its start", {
  f <- test_path("fixtures", "mrbayes-sample.t")
  all <- read_trees(f)
  n <- length(all)
  expect_identical(n, 9L)
  cases <- list(list(args = list(burnin = 3), kept = 4:9),
                list(args = list(burnin = 1), kept = 2:9),
                list(args = list(burnin = 0.25), kept = 3:9),   # floor(9 / 4) = 2
                list(args = list(burnin = 0.5), kept = 5:9),    # floor(4.5) = 4
                list(args = list(burnin = 0.99), kept = 9L),
                list(args = list(burnin = 0), kept = 1:9),
                list(args = list(skip = 1, burnin = 0.5), kept = 6:9),
                list(args = list(skip = 2, burnin = 2), kept = 5:9),
                list(args = list(burnin = 0.5, max_trees = 2), kept = 5:6))
  for (case in cases) {
    same_trees(do.call(read_trees, c(list(f), case$args)), trees_at(all, case$kept))
  }
  # The count of a fraction sees ';' in quotes and comments as part of them.
  g <- text_file(c("[a comment; with ;] (('a;b',c),d);", "((c,d),'a;b');",
                   "[;] ((d,'a;b'),c)[;];", "((c,'a;b'),d);"))
  x <- read_trees(g, burnin = 0.5)
  expect_identical(attr(x, "TipLabel"), c("d", "a;b", "c"))
  expect_identical(x[[2]]$edge[, 2], c(5L, 3L, 2L, 1L))
  nexus <- text_file(c("#NEXUS", "begin trees;", "translate 1 a, 2 b, 3 c;",
                       "tree 'one;' = ((1,2),3);", "tree two = [;] ((1,3),2);",
                       "tree three = ((2,3),1);", "end;"), ".nex")
  expect_identical(names(read_trees(nexus, burnin = 0.4)), c("two", "three"))
})

test_that("a burn-in that removes every tree is an error with the counts", {
  f <- text_file(c("((a,b),c);", "((a,c),b);", "((b,c),a);"))
  removes <- function(k) sprintf("read_trees: %s: the burn-in of %s trees removes all 3 trees of the file", f, k)
  cases <- list(list(list(skip = 3), removes(3)),
                list(list(burnin = 3), removes(3)),
                list(list(burnin = 300), removes(300)),
                list(list(skip = 1, burnin = 2), removes(3)),
                list(list(skip = 2, burnin = 0.5), removes(3)),
                list(list(skip = 3, max_trees = 0), removes(3)),
                list(list(skip = 1e18), removes("1000000000000000000")))
  for (case in cases) {
    expect_error(do.call(read_trees, c(list(f), case[[1]])), case[[2]], fixed = TRUE)
  }
  expect_length(read_trees(f, skip = 2, max_trees = 0), 0L)
  one <- text_file("((a,b),c);")
  expect_error(read_trees(one, burnin = 1),
               "the burn-in of 1 tree removes the only tree of the file", fixed = TRUE)
  nexus <- text_file(c("#NEXUS", "begin trees;", "end;"), ".nex")
  expect_length(read_trees(nexus), 0L)
  expect_error(read_trees(nexus, skip = 2), "the burn-in of 2 trees finds no tree in the file",
               fixed = TRUE)
  for (bad in list(1.5, -1, NA, Inf, "1", c(1, 2), NULL)) {
    expect_error(read_trees(f, burnin = bad),
                 "read_trees: burnin must be a count of trees (1 or more) or a fraction in [0, 1)",
                 fixed = TRUE)
  }
  expect_error(.Call("_Palvetra_readTreeTextCpp", charToRaw("(a,b);"), 0, Inf, 2.5,
                     PACKAGE = "Palvetra"),
               "readTreeTextCpp: burnin must be a count of trees", fixed = TRUE)
})

# `bytes` written to a new file through a compressing connection.
compressed_file <- function(bytes, open) {
  f <- tempfile()
  con <- open(f, "wb")
  writeBin(bytes, con)
  close(con)
  readBin(f, "raw", file.size(f))
}

test_that("a directory, a corrupt or a truncated compressed file is named and told", {
  expect_error(read_trees(tempdir()), paste0("read_trees: ", tempdir(), ": is a directory"),
               fixed = TRUE)
  src <- test_path("fixtures", "beast-sample.trees")
  plain <- readBin(src, "raw", file.size(src))
  expected <- read_trees(src)
  kinds <- list(gzip = gzfile, bzip2 = bzfile, xz = xzfile)
  corrupt <- c(gzip = "the gzip data is corrupt (incorrect data check)",
               bzip2 = "the bzip2 data is corrupt",
               xz = "the xz data is corrupt (the compressed data or its check is wrong)")
  for (kind in names(kinds)) {
    bytes <- compressed_file(plain, kinds[[kind]])
    n <- length(bytes)
    flipped <- bytes
    flipped[n %/% 2] <- xor(flipped[n %/% 2], as.raw(0x55))
    truncated <- paste0("the ", kind, " data ends early: the file is truncated")
    cases <- list(list(bytes[seq_len(n %/% 2)], truncated),
                  list(bytes[-n], truncated),
                  list(bytes[1:10], truncated),
                  list(flipped, corrupt[[kind]]))
    for (case in cases) {
      f <- tempfile(fileext = ".gz")
      writeBin(case[[1]], f)
      expect_error(read_trees(f), paste0("read_trees: ", f, ": ", case[[2]]), fixed = TRUE)
    }
    # Streams one after another are read as one text; bytes after the last
    # are passed over, as gzip passes over them.
    f <- tempfile()
    writeBin(c(compressed_file(charToRaw("((a,b),c);\n"), kinds[[kind]]),
               compressed_file(charToRaw("((a,c),b);\n"), kinds[[kind]]), raw(4)), f)
    x <- read_trees(f)
    expect_identical(x[[2]]$edge[, 2], c(5L, 1L, 3L, 2L))
    writeBin(c(bytes, charToRaw("junk")), f)
    same_trees(read_trees(f), expected)
  }
  # Only the routine's prefix is replaced by the file's name.
  expect_error(.Call("_Palvetra_readTreeTextCpp", compressed_file(plain, gzfile)[1:40], 0, Inf, 0,
                     PACKAGE = "Palvetra"),
               "^readTreeTextCpp: the gzip data ends early")
  locked <- tempfile()
  file.copy(src, locked)
  Sys.chmod(locked, "000")
  if (file.access(locked, 4) != 0) {   # not when the tests run as root
    expect_error(read_trees(locked), paste0("read_trees: ", locked, ": cannot be opened (Permission denied)"),
                 fixed = TRUE)
  }
})

test_that("a named pipe fed by a writer is read once, plain or compressed", {
  skip_on_os("windows")
  skip_if(!nzchar(Sys.which("mkfifo")) || !nzchar(Sys.which("timeout")))
  src <- test_path("fixtures", "mrbayes-sample.t")
  gz <- tempfile(fileext = ".gz")
  writeBin(compressed_file(readBin(src, "raw", file.size(src)), gzfile), gz)
  rscript <- file.path(R.home("bin"), "Rscript")
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)
  for (input in c(src, gz)) {
    fifo <- tempfile()
    system2("mkfifo", fifo)
    out <- tempfile(fileext = ".rds")
    child <- tempfile(fileext = ".R")
    writeLines(sprintf("library(Palvetra); saveRDS(read_trees('%s'), '%s')", fifo, out), child)
    # The writer blocks until the reader opens the pipe; both are bounded.
    system2("timeout", c("60", "sh", "-c", shQuote(sprintf("cat '%s' > '%s'", input, fifo))),
            wait = FALSE)
    status <- system2("timeout", c("60", rscript, child), env = paste0("R_LIBS=", libs),
                      stdout = FALSE, stderr = FALSE)
    expect_identical(status, 0L)
    same_trees(readRDS(out), read_trees(src))
  }
  # No writer: the wait answers Ctrl-C.
  fifo <- tempfile()
  system2("mkfifo", fifo)
  waited <- run_interrupted(sprintf("read_trees('%s')", fifo), after = 1)
  expect_identical(waited$result, "interrupt")
})

test_that("branch lengths read as ape reads them; text that is no number is refused", {
  lengths_of <- function(text) {
    tr <- read_trees(text_file(text))[[1]]
    c(tr$edge.length, tr$root.edge)
  }
  ape_lengths <- function(text) {
    tr <- ape::read.tree(text = text)
    c(tr$edge.length, tr$root.edge)
  }
  # Read as ape reads them: beyond the double range, hex, NA, Inf, NaN.
  same <- c("1e999", "-1e999", "1e-400", "-1e-400", "1e-320", "0x1p3", "0X1P-2", "-0x1p3",
            "+0x10", "0x.8p0", "0x1.8p1", "0x1p-1080", "0x1p99999", "NA", "Inf", "-Inf",
            "inf", "+inf", "infinity", "NaN", "nan", "+NaN", ".5", "+.5", "5.", "-0", "+1",
            "00012", "-.5e-3", "1E+2", "1e5000")
  for (token in same) {
    text <- sprintf("((a:%s,b:1):2,c:3);", token)
    expect_identical(lengths_of(text), ape_lengths(text), info = token)
  }
  expect_identical(lengths_of("((a:NA,b:1e999):0x1p3,c:-1e999):1e-400;"),
                   c(8, NA, Inf, -Inf, 0))
  # Hundreds of digits (ape's reader overflows a buffer on them): R's value.
  for (token in c(strrep("9", 400), paste0("0.", strrep("0", 400), "1"), strrep("7", 30))) {
    expect_identical(lengths_of(sprintf("(a:%s,b:1);", token)), c(as.numeric(token), 1))
  }
  # ape reads NA where no number starts the text: refused, but "NA" itself.
  no_number <- c("+-1.5", "++1", "--1", "-", ".", "e5", "abc", "na", "-NA", "+NA", "TRUE")
  # ape reads the number the text starts with and drops the rest: refused.
  more_than_a_number <- c("1e", "1E", "1e+", "1e-", "0x1p", "1.5.2", "1..", "1e5x", "1d3",
                          "1_000", "1L", "1i", "0x1G", "infinit", "infinityx", "NAx",
                          # hex with a point and no exponent: R drops the point (24)
                          "0x1.8", "0x.8", "0x", "0xg")
  for (token in no_number) {
    expect_true(is.na(ape_lengths(sprintf("(a:%s,b:1);", token))[1]), info = token)
  }
  for (token in c(no_number, more_than_a_number)) {
    expect_error(read_trees(text_file(sprintf("((a:1,b:%s),c);", token))),
                 sprintf("line 1, column 9: expected a branch length after ':', found '%s'", token),
                 fixed = TRUE, info = token)
  }
  # The same in NEXUS trees and on the root edge.
  nexus <- text_file(c("#NEXUS", "begin trees;", "tree t = ((a:NA,b:1e999):0x1p3,c:-1e999):1e-400;",
                       "tree u = ((a:1,b:1):+-1,c:1);", "end;"), ".nex")
  expect_identical(unclass(read_trees(nexus, max_trees = 1)[[1]])[c("edge.length", "root.edge")],
                   list(edge.length = c(8, NA, Inf, -Inf), root.edge = 0))
  expect_error(read_trees(nexus), "line 4, column 21: expected a branch length after ':', found '+-1'",
               fixed = TRUE)
})

test_that("a NEXUS tree missing its ';' before END is refused at the END", {
  cases <- list(
    list(c("tree t = ((a,b),c)", "END;"), "line 4, column 1: expected ';' ending the tree, found 'END'"),
    list(c("tree t = ((a,b),c)x", "end;"), "line 4, column 1: expected ';' ending the tree, found 'end'"),
    list("tree t = ((a,b),c) [done] EndBlock ;", "line 3, column 27: expected ';' ending the tree, found 'EndBlock'"),
    list(c("tree t = a", "End;"), "line 4, column 1: expected ';' ending the tree, found 'End'"))
  for (case in cases) {
    f <- text_file(c("#NEXUS", "begin trees;", case[[1]]), ".nex")
    expect_error(read_trees(f), paste0("read_trees: ", f, ": ", case[[2]]), fixed = TRUE)
  }
  # A quoted END, an END with a length, and END in a Newick file stay labels.
  f <- text_file(c("#NEXUS", "begin trees;", "tree t = ((a,b),c)'END';", "tree u = ((a,c),b)END:1;",
                   "end;"), ".nex")
  expect_identical(lapply(unclass(read_trees(f)), `[[`, "node.label"),
                   list(t = c("END", ""), u = c("END", "")))
  expect_identical(read_trees(text_file("((a,b),c)END;"))[[1]]$node.label, c("END", ""))
})
