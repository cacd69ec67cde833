library(testthat)
library(Palvetra)

test_check("Palvetra")
