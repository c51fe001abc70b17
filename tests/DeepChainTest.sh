#!/bin/sh
# Usage: tests/DeepChainTest.sh SOURCE_DIRECTORY COMPILER QELGEN
#
# On a copy of the project whose schema is a chain of supertypes, as a user of CMake would: a
# chain whose deepest class has more ancestors than qelgen takes is refused at that class's line;
# the library of a chain at the limit builds, its headers nesting less deep than compilers do.
# Then configures it again as a user may meet it: with a generated file edited, with an output of
# an older qelgen, and with an output that is not qelgen's. QELGEN is a qelgen built already.
#
. "$(dirname "$0")/ProjectCopy.sh"

mkdir -p "$project/schema/entities/chain" "$project/schema/registration"
# Each entity has the one before it as its supertype, and each list names every descendant, each
# before its own ancestors.
chain() {  # LENGTH
  awk -v length_="$1" 'BEGIN {
    for (i = 0; i < length_; i++) {
      printf "entity E%d %d%s\n  a%d real\n", i, 11 + i, i ? " < E" (i - 1) : "", i
    }
  }' >"$project/schema/entities/chain/chain.schema"
  awk -v length_="$1" 'BEGIN {
    for (i = 0; i < length_ - 1; i++) {
      printf "subtypes E%d\n", i
      for (j = length_ - 1; j > i; j--) printf "  E%d\n", j
    }
  }' >"$project/schema/registration/chain.schema"
}

build=$work/build
output=$build/generated/QelKOVIX
configure() {  # ARGUMENT...
  cmake -S "$project" -B "$build" -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER="$compiler" \
    -DQEL_GENERATOR="$qelgen" "$@" >"$work/configure.log" 2>&1
}

# The limit on ancestors, which generator/Model.h gives.
most=$(sed -n 's/^inline constexpr std::size_t kMostAncestors = \([0-9]*\);$/\1/p' \
  "$source/generator/Model.h")
[ -n "$most" ] || fail "No limit on ancestors was found in generator/Model.h"

chain 200
if configure; then fail "A chain of 200 was taken"; fi
# Each entity takes two lines: the first with more than the most ancestors is E(most + 1).
grep -q "^$project/schema/entities/chain/chain.schema:$((2 * most + 3)): error: E$((most + 1)) \
has $((most + 1)) ancestors, more than $most," "$work/configure.log" &&
  grep -q "qelgen refused the schema" "$work/configure.log" ||
  fail "A chain past the limit was refused so: $(cat "$work/configure.log")"

chain $((most + 1))
if "$compiler" -fmax-include-depth=32 -E -x c++ /dev/null >/dev/null 2>&1; then
  configure -DCMAKE_CXX_FLAGS=-fmax-include-depth=32
else
  configure
fi || fail "Configuring a chain at the limit failed: $(cat "$work/configure.log")"
cmake --build "$build" --target QelKOVIX --parallel 8 >"$work/build.log" 2>&1 ||
  fail "Building the library of a chain failed: $(tail -n 20 "$work/build.log")"

echo "// An edit." >>"$output/entities/chain/E7.h"
configure || fail "Configuring after an edit failed: $(cat "$work/configure.log")"
grep -q "^-- Wrote again 1 generated file that differed from what qelgen makes, \
$output/entities/chain/E7.h$" "$work/configure.log" ||
  fail "A rewritten file was reported so: $(cat "$work/configure.log")"
configure
! grep -q "Wrote again" "$work/configure.log" ||
  fail "Nothing rewritten was reported so: $(cat "$work/configure.log")"

# As an older qelgen left its output: a list of what it wrote, and no marker.
rm "$output/.qelgen"
echo "# What qelgen wrote here." >"$output/.qelgen-files"
configure || fail "Configuring over an older output failed: $(cat "$work/configure.log")"
grep -q "^-- Removing $output, which an older qelgen wrote, to write it anew$" \
  "$work/configure.log" && [ -f "$output/.qelgen" ] && [ ! -e "$output/.qelgen-files" ] ||
  fail "An older output was met so: $(cat "$work/configure.log")"

rm "$output/.qelgen"
if configure; then fail "An output that is not qelgen's was taken"; fi
grep -q "^$output: error: is not qelgen's" "$work/configure.log" &&
  grep -q "qelgen could not write the sources of" "$work/configure.log" &&
  ! grep -q refused "$work/configure.log" ||
  fail "An output that is not qelgen's was reported so: $(cat "$work/configure.log")"

echo "A chain past the limit on ancestors is refused, the library of a chain at the limit builds,"
echo "and the build says what qelgen did to its output."
