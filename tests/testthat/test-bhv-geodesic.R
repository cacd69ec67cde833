# Hand-checked geodesics, and the reading and writing of BHV trees.
tri <- function(rows, lengths, nTip, leaf = rep(1, nTip)) {
  list(membership = matrix(as.integer(rows), ncol = nTip, byrow = TRUE),
       lengths = lengths, leaf = leaf)
}
star <- function(nTip, leaf = rep(1, nTip)) tri(integer(0), numeric(0), nTip, leaf)
# The tree as the library reads it, written back.
as_read <- function(x) native_tree_at(x, x, 0)
written <- function(rows, lengths, nTip) {
  list(membership = matrix(as.integer(rows), ncol = nTip, byrow = TRUE),
       lengths = lengths, leaf = rep(1, nTip))
}

s34 <- tri(c(0, 0, 1, 1), 1, 4)
s24 <- tri(c(0, 1, 0, 1), 1, 4)

test_that("hand-checked distances", {
  cases <- list(
    list(s34, s34, 0),
    list(s34, tri(c(0, 0, 1, 1), 3, 4, leaf = c(1, 2, 3, 3)), sqrt(4 + 1 + 4 + 4)),
    list(s34, s24, 2),
    list(s34, tri(c(0, 1, 0, 1), 3, 4), 4),
    # {3,4} and {4,5} share tip 4 and neither holds the other
    list(tri(c(0, 0, 1, 1, 0), 3, 5), tri(c(0, 0, 0, 1, 1), 4, 5), 7),
    # compatible but unequal: both move at once, at right angles
    list(tri(c(0, 0, 1, 1, 0), 3, 5), tri(c(0, 0, 1, 1, 1), 4, 5), 5),
    list(star(5, leaf = 1:5), tri(c(0, 0, 1, 1, 0, 0, 0, 1, 1, 1), c(3, 4), 5), sqrt(25 + 30)),
    # the side marked in a row does not matter
    list(tri(c(1, 1, 0, 0), 1, 4), tri(c(0, 0, 1, 1), 3, 4), 2),
    list(tri(c(2, -1, 0, 0), 1, 4), tri(c(0, 0, 7, 1), 3, 4), 2)
  )
  for (case in cases) {
    expect_equal(native_distance(case[[1]], case[[2]]), case[[3]], tolerance = 1e-14)
    expect_equal(native_distance(case[[2]], case[[1]]), case[[3]], tolerance = 1e-14)
  }
})

test_that("ratios of equal value may come in any order", {
  # two independent conflicts of ratio 1; the length is the same either way
  x <- tri(c(0, 0, 1, 1, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 1, 1), c(1, 2), 8)
  y <- tri(c(0, 0, 0, 1, 1, 0, 0, 0,  0, 0, 0, 0, 0, 1, 1, 0), c(1, 2), 8)
  expect_equal(native_distance(x, y), sqrt(4 + 16), tolerance = 1e-14)
})

test_that("points on hand-checked geodesics", {
  cases <- list(
    # the geodesic passes through the star tree at t = 0.5
    list(s34, s24, 0.5, written(integer(0), numeric(0), 4)),
    list(s34, s24, 0.25, written(c(0, 0, 1, 1), 0.5, 4)),
    list(s34, s24, 0.75, written(c(0, 1, 0, 1), 0.5, 4)),
    # with lengths 1 and 3 the star is reached at t = 0.25
    list(s34, tri(c(0, 1, 0, 1), 3, 4), 0.25, written(integer(0), numeric(0), 4)),
    list(s34, tri(c(0, 1, 0, 1), 3, 4), 0.2, written(c(0, 0, 1, 1), 0.2, 4)),
    list(s34, tri(c(0, 1, 0, 1), 3, 4), 0.5, written(c(0, 1, 0, 1), 1, 4)),
    # the common split comes first, whatever its row
    list(tri(c(0, 1, 0, 1, 1,  0, 0, 0, 1, 1), c(2, 5), 5),
         tri(c(0, 0, 1, 1, 1,  0, 0, 0, 1, 1), c(1, 7), 5), 0,
         written(c(0, 0, 0, 1, 1,  0, 1, 0, 1, 1), c(5, 2), 5)),
    # t outside [0, 1] extrapolates; lengths of 1e-10 or less vanish
    list(s34, tri(c(0, 0, 1, 1), 2, 4), 1.5, written(c(0, 0, 1, 1), 2.5, 4)),
    list(s34, tri(c(0, 0, 1, 1), 0.5, 4), 2, written(integer(0), numeric(0), 4)),
    list(tri(c(0, 0, 1, 1), 1, 4, leaf = c(1, 1, 1, 2)), s34, -1,
         list(membership = matrix(c(0L, 0L, 1L, 1L), 1), lengths = 1,
              leaf = c(1, 1, 1, 3)))
  )
  for (case in cases) {
    expect_equal(native_tree_at(case[[1]], case[[2]], case[[3]]), case[[4]],
                 tolerance = 1e-14)
  }
  # compatible splits: one shrinks while the other grows
  x <- tri(c(0, 0, 1, 1, 0), 3, 5); y <- tri(c(0, 0, 1, 1, 1), 4, 5)
  expect_true(same_tree(native_tree_at(x, y, 0.5),
                        tri(c(0, 0, 1, 1, 1,  0, 0, 1, 1, 0), c(2, 1.5), 5)))
})

test_that("the reader keeps rows longer than 1e-10 in order, one per split", {
  # {3,4} is given four times: two rows are too short, the other two (4 and
  # 5, one from each side) are one edge of length 9 at the first one's place;
  # a row marking one tip and a row marking all are kept
  x <- tri(c(0, 0, 1, 1,  1, 0, 1, 1,  1, 0, 0, 1,  0, 0, 1, 1,
             1, 1, 1, 1,  1, 1, 0, 0,  0, 0, 1, 1),
           c(1e-10, 2e-10, 0, -1, 3, 4, 5), 4)
  expect_identical(as_read(x), written(c(0, 1, 0, 0,  0, 0, 0, 0,  0, 0, 1, 1),
                                       c(2e-10, 3, 9), 4))
  expect_identical(as_read(star(4)), written(integer(0), numeric(0), 4))
  expect_identical(as_read(tri(c(1, 1, 0, 0), 1, 4)), written(c(0, 0, 1, 1), 1, 4))
  # the two written copies of a tree are read alike
  y <- as_read(tri(c(0, 0, 1, 1, 0,  1, 0, 1, 1, 1,  0, 0, 1, 1, 1), c(1, 2, 3), 5))
  expect_identical(as_read(y), y)
  expect_identical(native_distance(y, y), 0)
})

test_that("a NaN split length is read, and the distance is NaN", {
  x <- tri(c(0, 0, 1, 1, 0,  0, 0, 1, 1, 1), c(NaN, 1), 5)
  y <- tri(c(0, 0, 0, 1, 1,  0, 1, 1, 0, 0), c(1, 2), 5)
  expect_identical(native_distance(x, y), NaN)
  expect_identical(native_distance(y, x), NaN)
  expect_identical(native_distance(tri(c(0, 0, 1, 1, 0), Inf, 5), y), Inf)
})

test_that("tips 64 and 65 lie on either side of a word boundary", {
  split_of <- function(tips, nTip, length = 1) {
    list(membership = matrix(as.integer(seq_len(nTip) %in% tips), 1),
         lengths = length, leaf = rep(1, nTip))
  }
  # conflicts and containment are seen across the boundary
  expect_equal(native_distance(split_of(c(64, 65), 65), split_of(c(63, 64), 65)), 2)
  expect_equal(native_distance(split_of(c(64, 65), 65), split_of(63:65, 65)), sqrt(2))
  expect_equal(native_distance(split_of(c(63, 64), 64), split_of(c(62, 63), 64)), 2)
  # tip 1's side of a 65-tip split is read as the same split
  expect_equal(native_distance(split_of(c(64, 65), 65), split_of(1:63, 65, 3)), 2)
  expect_identical(as_read(split_of(c(1:64), 65))$membership,
                   matrix(as.integer(seq_len(65) == 65), 1))
})
