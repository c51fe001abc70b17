# Sourced by the tests that use the build on a copy of the project, as a user of CMake would, with
# their arguments SOURCE_DIRECTORY COMPILER QELGEN. Sets those three, a work directory that is
# removed when the test ends, and $project, a copy there of what the build reads, but the schema.
set -eu

source=$1
compiler=$2
qelgen=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$*" >&2
  exit 1
}

project=$work/project
mkdir "$project"
cp -R "$source/CMakeLists.txt" "$source/cmake" "$source/generator" "$source/src" "$project"
