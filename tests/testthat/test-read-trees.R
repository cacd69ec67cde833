# read_trees against ape's readers, on files written by the programs users
# run, by ape's writers, and on one small text per feature.

fixture <- function(name) test_path("fixtures", name)

tree_file <- function(text, ext = ".tre") {
  f <- tempfile(fileext = ext)
  writeLines(text, f)
  f
}

# What ape reads from the file, with the tips kept once in "TipLabel" where
# every tree has the same tips (`ref`: their order, else the first tree's).
ape_reference <- function(file, ref = NULL) {
  nexus <- grepl("^\\s*#nexus", readLines(file, 1L, warn = FALSE), ignore.case = TRUE)
  trees <- if (nexus) ape::read.nexus(file, force.multi = TRUE)
           else ape::read.tree(file, keep.multi = TRUE)
  if (!is.null(ref)) trees <- ape::.uncompressTipLabel(trees)
  tryCatch(ape::.compressTipLabel(trees, ref = ref), error = function(e) trees)
}

# Every tree element for element (edge, edge.length, Nnode, node.label,
# tip.label, root.edge, in ape's order), the shared tips and the names.
expect_same_trees <- function(mine, ape) {
  expect_s3_class(mine, "multiPhylo")
  expect_equal(lapply(unclass(mine), unclass), lapply(unclass(ape), unclass))
  expect_identical(attr(mine, "TipLabel"), attr(ape, "TipLabel"))
  expect_identical(names(mine), names(ape))
}

test_that("files written by MrBayes, BEAST 2, RAxML and IQ-TREE read as ape reads them", {
  files <- c("mrbayes-sample.t", "mrbayes-consensus.con.tre", "beast-sample.trees",
             "beast-summary.tree", "raxml-bootstrap.tre", "raxml-bipartitions.tre",
             "iqtree-bootstrap.boottrees", "iqtree-ml.treefile")
  for (name in files) {
    f <- fixture(name)
    mine <- read_trees(f)
    expect_same_trees(mine, ape_reference(f))
    expect_false(is.null(attr(mine, "TipLabel")))
  }
  # Support values stay node labels, as text.
  iq <- read_trees(fixture("iqtree-ml.treefile"))[[1]]
  expect_true(any(grepl("^[0-9.]+/[0-9.]+$", iq$node.label)))
  rax <- read_trees(fixture("raxml-bipartitions.tre"))[[1]]
  expect_true(all(grepl("^[0-9]*$", rax$node.label)))
  expect_identical(attr(read_trees(fixture("mrbayes-sample.t")), "TipLabel"),
                   c("Homo", "Pan", "Gorilla", "Pongo", "Hylobates", "Macaca",
                     "Papio", "Colobus"))
})

test_that("each feature of the formats reads as ape reads it", {
  texts <- c(
    several_trees = "((a,b),(c,d));\n((a,c),(b,d));\n((a,d),(b,c));",
    lengths_everywhere = "((a:1,b:2)x:3,(c:4,d:5)y:6)r:0.5;",
    lengths_some = "((a:1,b)x,(c,d):2);",
    root_length_only = "((a,b),c):7;",
    numeric_notation = "((a:1e-5,b:.5):1.5E+02,(c:-0.0,d:+2):3E0);",
    node_labels = "((a,b)x,(c,d)y)root;",
    support_labels = "((a:1,b:1)0.95:1,(c:1,d:1)100:1);",
    single_child = "((a,(b)s)x,c);",
    single_child_root = "((a,b,c));",
    one_tip = "(a);",
    comments = "[file comment]((a[&rate=1.5]:1[&length_mean=0.9],b:2)[&posterior=1]:3,c);",
    rooting_prefix = "[&R] ((a,b),c);\n[&U] ((a,c),b);",
    blanks_and_lines = "( (a : 1 ,\n b:2 ) ,\n\tc ) ;",
    different_tips = "((a,b),c);\n((a,b),d);",
    shuffled_tips = "((a,b),(c,d));\n((d,c),(b,a));\n((c,a),(d,b));",
    tree_per_lines = "((a,b),\n(c,d));((a,c),\n(b,d));"
  )
  for (name in names(texts)) {
    f <- tree_file(texts[[name]])
    expect_same_trees(read_trees(f), ape_reference(f))
  }
})

test_that("exact trees of small hand-checked texts", {
  x <- read_trees(tree_file("((a:1,b:2)x:3,(c,d)y)r:0.5;"))
  tr <- x[[1]]
  expect_identical(tr$edge, matrix(c(5L, 6L, 6L, 5L, 7L, 7L, 6L, 1L, 2L, 7L, 3L, 4L), ncol = 2))
  expect_identical(tr$edge.length, c(3, 1, 2, NaN, NaN, NaN))
  expect_identical(tr$node.label, c("r", "x", "y"))
  expect_identical(tr$root.edge, 0.5)
  expect_identical(attr(x, "TipLabel"), c("a", "b", "c", "d"))
  # One shared order: the second tree's tips renumbered to the first's.
  x <- read_trees(tree_file("((a,b),c);\n(c,(b,a));"))
  expect_identical(attr(x, "TipLabel"), c("a", "b", "c"))
  expect_identical(x[[2]]$edge, matrix(c(4L, 4L, 5L, 5L, 3L, 5L, 2L, 1L), ncol = 2))
  # Different tips: each tree keeps its own, in order of appearance.
  x <- read_trees(tree_file("((a,b),c);\n((d,a),b);"))
  expect_null(attr(x, "TipLabel"))
  expect_identical(x[[2]]$tip.label, c("d", "a", "b"))
  # Windows line ends.
  x <- read_trees(tree_file("((a,b),c);\r\n((a,c),\r\nb);\r"))
  expect_identical(x[[2]]$edge, matrix(c(4L, 5L, 5L, 4L, 5L, 1L, 3L, 2L), ncol = 2))
  # A bare tip is a tree of one tip and no edge.
  x <- read_trees(tree_file("a;"))
  expect_identical(dim(x[[1]]$edge), c(0L, 2L))
  expect_identical(x[[1]]$Nnode, 0L)
})

test_that("branch lengths are the doubles their texts denote", {
  set.seed(5)
  v <- c(runif(500, 0, 2), rexp(500) * 10^sample(-12:8, 500, TRUE), 0, 1e300, 5e-324)
  newick <- function(s) tree_file(paste0("(", paste0("t", seq_along(s), ":", s, collapse = ","), ");"))
  for (digits in c(6, 10, 15, 17)) {
    s <- sprintf(paste0("%.", digits, "g"), v)
    expect_identical(read_trees(newick(s))[[1]]$edge.length, as.numeric(s))
  }
  # Seventeen significant digits read back as the same double.
  expect_identical(read_trees(newick(sprintf("%.17g", v)))[[1]]$edge.length, v)
})

test_that("quoted labels lose their quotes and keep what they quote", {
  # ape keeps the quotes in the label and cannot read a doubled quote.
  x <- read_trees(tree_file(
    "(('my a':1,'it''s (b)':2)'node, x':3,\"say \"\"c\"\"\",d_e);"))
  expect_identical(x[[1]]$edge.length, c(3, 1, 2, NaN, NaN))
  expect_identical(attr(x, "TipLabel"), c("my a", "it's (b)", "say \"c\"", "d_e"))
  expect_identical(x[[1]]$node.label, c("", "node, x"))
  f <- tree_file("(('a b':1,c:2):1,'d':1);")
  ape_quoted <- ape_reference(f)
  attr(ape_quoted, "TipLabel") <- gsub("'", "", attr(ape_quoted, "TipLabel"))
  expect_same_trees(read_trees(f), ape_quoted)
})

test_that("NEXUS files: translate tables, quoted words, other blocks", {
  nexus <- c(
    "#NEXUS", "[written by hand]",
    "BEGIN TAXA; DIMENSIONS NTAX=4; TAXLABELS 'Homo sapiens' Pan Gorilla Pongo; END;",
    "begin data; dimensions ntax=4 nchar=2; format datatype=dna;",
    "matrix 'Homo sapiens' AC Pan AG Gorilla 'A;' Pongo TT; end;",
    "Begin Trees;",
    "  Translate", "    1 'Homo sapiens',", "    2 Pan,", "    3 Gorilla,", "    4 Pongo", "  ;",
    "  tree STATE_0 = [&lnP=-10.5] [&R] ((1:0.1,2:0.2):0.3,(3:0.1,4:0.4):0.2);",
    "  TREE * second = [&U] ((1[&rate=1]:0.1,3:0.2):0.3,(2:0.1,4:0.4):0.2);",
    "  tree third = ((4:1,3:1):1,(2:1,1:1):1);",
    "End;")
  f <- tree_file(nexus, ".nex")
  x <- read_trees(f)
  expect_same_trees(x, ape_reference(f))
  expect_identical(names(x), c("STATE_0", "second", "third"))
  expect_identical(attr(x, "TipLabel"), c("Homo sapiens", "Pan", "Gorilla", "Pongo"))
  expect_identical(x[[3]]$edge[, 2], c(6L, 4L, 3L, 7L, 2L, 1L))
  # Without lengths ape orders the shared tips as the first tree meets them;
  # here they follow the table, as they do with lengths.
  f <- tree_file(c("#NEXUS", "begin trees;", "translate", "1 a,", "2 b,", "3 c;",
                   "tree one = ((2,1),3);", "tree two = ((3,1),2);", "end;"), ".nex")
  expect_same_trees(read_trees(f), ape_reference(f, ref = c("a", "b", "c")))
  # Labels used directly next to a table, and a block still being written.
  f <- tree_file(c("#NEXUS", "begin trees;", "translate 1 a, 2 b, 3 c;",
                   "tree one = ((b,1),3);", "tree two = ((3,1),2);"), ".nex")
  x <- read_trees(f)
  expect_identical(x[[1]]$edge[, 2], c(5L, 2L, 1L, 3L))
  expect_identical(names(x), c("one", "two"))
})

test_that("files written by ape's writers read back as ape reads them", {
  set.seed(16)
  labelled <- function(tr) {
    tr$node.label <- sprintf("%.3f", runif(tr$Nnode))
    tr
  }
  sets <- list(
    lengths = ape::rmtree(6, 12),
    no_lengths = ape::rmtree(6, 12, br = NULL),
    node_labels = structure(lapply(ape::rmtree(6, 12), labelled), class = "multiPhylo"),
    unrooted = ape::rmtree(5, 9, rooted = FALSE),
    other_tips = c(ape::rtree(8), ape::rtree(9), ape::rtree(8, tip.label = paste0("x", 1:8))))
  for (name in names(sets)) {
    trees <- sets[[name]]
    f <- tempfile(fileext = ".tre")
    ape::write.tree(trees, f)
    expect_same_trees(read_trees(f), ape_reference(f))
    if (name != "other_tips") {
      for (translate in c(TRUE, FALSE)) {
        g <- tempfile(fileext = ".nex")
        ape::write.nexus(trees, file = g, translate = translate)
        ref <- if (translate && name == "no_lengths") trees[[1]]$tip.label
        expect_same_trees(read_trees(g), ape_reference(g, ref = ref))
      }
    }
  }
})

test_that("skip and max_trees choose a run of trees", {
  f <- fixture("mrbayes-sample.t")
  all <- read_trees(f)
  n <- length(all)
  expect_gt(n, 4L)
  part <- read_trees(f, skip = 2L, max_trees = 2)
  expect_identical(names(part), names(all)[3:4])
  expect_equal(lapply(unclass(part), unclass), lapply(unclass(all)[3:4], unclass))
  expect_error(read_trees(f, skip = n), "removes all")
  expect_length(read_trees(f, max_trees = 0), 0L)
  expect_length(read_trees(f, skip = n - 1), 1L)
  g <- tree_file(c("((a,b),c);", "((a,c),b);", "((b,c),a);", "((d,c),a);"))
  expect_same_trees(read_trees(g, skip = 1, max_trees = 2),
                    ape::.compressTipLabel(ape::read.tree(g)[2:3]))
  # Trees passed over or past the limit are not read: their faults do not count.
  h <- tree_file(c("((a,b)));", "((a,c),b);", "((b,c),a)"))
  expect_length(read_trees(h, skip = 1, max_trees = 1), 1L)
  expect_error(read_trees(g, skip = -1), "skip must be a whole number")
  expect_error(read_trees(g, max_trees = 1.5), "max_trees must be a whole number")
})

test_that("compressed files read as the plain ones", {
  f <- fixture("beast-sample.trees")
  plain <- read_trees(f)
  for (open in list(gzfile, bzfile, xzfile)) {
    g <- tempfile()
    con <- open(g, "wb")
    writeBin(readBin(f, "raw", file.size(f)), con)
    close(con)
    expect_same_trees(read_trees(g), plain)
  }
})

test_that("a malformed file ends with the line, the column and what was expected", {
  cases <- list(
    list("((a,b),(c,d);", "line 1, column 13: expected ',' or ')', found ';'"),
    list("(a,b));", "line 1, column 6: expected ';' ending the tree, found ')'"),
    list("((a,b),\r\nc));", "line 2, column 3: expected ';' ending the tree, found ')'"),
    list("((a,b),c)\n((a,c),b);", "line 2, column 1: expected ';' ending the tree, found '('"),
    list("((a,b),c);\n((a,c),b)", "line 2, column 10: expected ';' ending the tree, found the end of the text"),
    list("((a:1,b:2):0.5,(c:1,d", "line 1, column 22: expected ',' or ')', found the end of the text"),
    list("((a:1,b:x),c);", "line 1, column 9: expected a branch length after ':', found 'x'"),
    list("((a,b),c:);", "line 1, column 10: expected a branch length after ':', found ')'"),
    list("((a,),c);\n);", "line 2, column 1: expected '(' or a tip label starting a tree, found ')'"),
    list("((a,b),c)[unclosed;", "line 1, column 20: expected ']' closing the comment begun at line 1, column 10, found the end of the text"),
    list("(('a,b),c);", "line 1, column 12: expected the quote ' closing the label begun at line 1, column 3, found the end of the text"),
    list("", "line 1, column 1: expected a tree, found the end of the text"),
    list(c("#NEXUS", "begin trees;", "translate 1 a, 2 b, 3 c;", "tree t = ((1,2),9);", "end;"),
         "line 4, column 17: expected a key of the TRANSLATE table, found '9'"),
    list(c("#NEXUS", "begin trees;", "translate 1 a 2 b;", "end;"),
         "line 3, column 15: expected ',' or ';' in the TRANSLATE table, found '2'"),
    list(c("#NEXUS", "begin trees;", "tree t ((1,2),3);", "end;"),
         "line 3, column 8: expected '=' after the tree name, found '('"),
    list(c("#NEXUS", "begin taxa;", "dimensions ntax=3;"),
         "line 3, column 19: expected 'END;' closing the block begun at line 2, column 1, found the end of the text"),
    list(c("#NEXUS", "begin taxa; end;"),
         "line 2, column 17: expected a TREES block, found the end of the text"),
    list(c("#NEXUS", "begin trees;", "tree t = ((1:0.1,2:0.2):0.3,(3:0.1"),
         "line 3, column 35: expected ',' or ')', found the end of the text"))
  for (case in cases) {
    f <- tree_file(case[[1]])
    if (!length(case[[1]]) || identical(case[[1]], "")) writeBin(raw(0), f)
    expect_error(read_trees(f), paste0("read_trees: ", f, ": ", case[[2]]), fixed = TRUE)
  }
  # A NUL byte cannot stand in a label, quoted or not.
  f <- tempfile()
  writeBin(c(charToRaw("((a,b"), as.raw(0), charToRaw("),c);")), f)
  expect_error(read_trees(f), "line 1, column 6: expected ',' or ')', found byte 0x00", fixed = TRUE)
  writeBin(c(charToRaw("(('a"), as.raw(0), charToRaw("',b),c);")), f)
  expect_error(read_trees(f), "line 1, column 5: expected the quote ' closing the label begun at line 1, column 3, found byte 0x00", fixed = TRUE)
  # A truncated compressed file is told as such (more in test-read-trees-hardening.R).
  set.seed(3)
  g <- tempfile(fileext = ".gz")
  con <- gzfile(g, "wb")
  ape::write.tree(ape::rmtree(50, 30), con)
  close(con)
  bytes <- readBin(g, "raw", file.size(g))
  writeBin(bytes[seq_len(length(bytes) %/% 2)], g)
  expect_error(read_trees(g), paste0("read_trees: ", g, ": the gzip data ends early"), fixed = TRUE)
  expect_error(read_trees(tempfile()), "no such file")
})

test_that("a caterpillar of 100,000 tips nests as deep and reads without recursion", {
  n <- 100000L
  text <- paste0(strrep("(", n - 1L), "t1:1,", paste0("t", 2:n, ":1", collapse = "):1,"), ");")
  f <- tempfile(fileext = ".tre")
  writeLines(c(text, text), f)
  x <- read_trees(f)
  expect_length(x, 2L)
  tr <- x[[2]]
  inner <- seq.int(n + 1L, 2L * n - 2L)
  expect_identical(tr$edge[, 1], c(inner, 2L * n - 1L, 2L * n - 1L, 2L * n + 1L - 3:n))
  expect_identical(tr$edge[, 2], c(inner + 1L, 1:n))
  expect_identical(tr$Nnode, n - 1L)
  expect_identical(attr(x, "TipLabel"), paste0("t", 1:n))
  expect_identical(tr$edge.length, rep(1, 2L * n - 2L))
})
