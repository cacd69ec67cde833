#!/bin/sh
# Builds the package tarball and runs R CMD check on it in .check/; exits
# non-zero when the check reports an ERROR or a WARNING.
set -e
jobs=${1:-2}
rm -rf .check && mkdir -p .check
cd .check
R CMD build --no-build-vignettes .. >build.log 2>&1 || { cat build.log; exit 1; }
status=0
MAKEFLAGS=-j$jobs _R_CHECK_FORCE_SUGGESTS_=false \
  R CMD check --no-manual Palvetra_*.tar.gz >check.log 2>&1 || status=$?
cat check.log
[ $status -eq 0 ] || exit $status
if grep -E -q '^Status: .*(ERROR|WARNING)' check.log; then
  echo "R CMD check reported an ERROR or a WARNING" >&2
  exit 1
fi
