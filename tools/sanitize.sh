#!/bin/sh
# Builds the package with AddressSanitizer and UndefinedBehaviorSanitizer
# into a library of its own and runs the whole suite against it. R itself
# is not instrumented, so the ASan runtime is preloaded; leak checking is
# off because R does not free its heap at exit, and the loading test of the
# install is skipped because it cannot preload. Any report aborts the run.
set -e
jobs=${1:-2}
top=$(pwd)
build=$top/.sanitize/build
lib=$top/.sanitize/lib
rm -rf "$top/.sanitize" && mkdir -p "$build" "$lib"
cp -r DESCRIPTION NAMESPACE R src inst tests "$build"/
find "$build/src" \( -name '*.o' -o -name '*.so' \) -delete
flags="-g -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cat >"$top/.sanitize/Makevars" <<MK
CXXFLAGS = $flags
CXX17FLAGS = $flags
LDFLAGS = -fsanitize=address,undefined
MK
echo "Installing Palvetra with sanitizers into $lib"
R_MAKEVARS_USER="$top/.sanitize/Makevars" MAKEFLAGS=-j$jobs \
  R CMD INSTALL --no-multiarch --no-test-load --library="$lib" "$build" >"$top/.sanitize/install.log" 2>&1 \
  || { cat "$top/.sanitize/install.log"; exit 1; }
LD_PRELOAD=$(gcc -print-file-name=libasan.so) \
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
R_LIBS="$lib" Rscript tools/run-tests.R
