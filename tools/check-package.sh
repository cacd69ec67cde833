#!/bin/sh
# Builds the package tarball (its vignette included) and runs R CMD check --as-cran on it in
# .check/; exits non-zero when the check reports an ERROR or a WARNING.
# Without a network the checks that need one are skipped: the CRAN incoming
# feasibility check (package database, remote URLs) and the check of future
# file timestamps against a time server.
set -e
jobs=${1:-2}
rm -rf .check && mkdir -p .check
cd .check
R CMD build .. >build.log 2>&1 || { cat build.log; exit 1; }
status=0
MAKEFLAGS=-j$jobs _R_CHECK_FORCE_SUGGESTS_=false \
  _R_CHECK_CRAN_INCOMING_=false _R_CHECK_CRAN_INCOMING_REMOTE_=false \
  _R_CHECK_SYSTEM_CLOCK_=false \
  R CMD check --as-cran --no-manual Palvetra_*.tar.gz >check.log 2>&1 || status=$?
cat check.log
[ $status -eq 0 ] || exit $status
if grep -E -q '^Status: .*(ERROR|WARNING)' check.log; then
  echo "R CMD check reported an ERROR or a WARNING" >&2
  exit 1
fi
