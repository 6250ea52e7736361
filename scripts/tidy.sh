#!/usr/bin/env bash
# Runs clang-tidy with the project's checks (.clang-tidy) over the sources of src/ and server/,
# using the dev build's compile_commands.json. Every finding is
# an error: the exit status is non-zero when there is one.
#
#   scripts/tidy.sh                 every file of src/ and server/
#   scripts/tidy.sh REGEX...        only the files whose path matches one of the expressions
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${MIRAVON_JOBS:-$(nproc)}

# The dev build, brought up to date (nothing to do when it is): the files it generates (moc,
# resources) are read by the sources that include them.
cmake --preset dev > /dev/null
cmake --build build/dev -j "$jobs" > /dev/null

root=$(pwd)
if [[ $# -gt 0 ]]; then
  files=("$@")
else
  files=("^$root/(src|server)/.*\\.cc$")
fi
run-clang-tidy -quiet -p build/dev -j "$jobs" "${files[@]}"
