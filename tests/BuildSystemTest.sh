#!/bin/sh
# Usage: tests/BuildSystemTest.sh SOURCE_DIRECTORY COMPILER QELGEN
#
# Uses the build as a user of CMake would, on a copy of the project whose schema is the small one
# of tests/hostile: with a multi-configuration generator and with Makefiles, with a qelgen built
# elsewhere, after removing generated files and a schema's area, and with a host that was built
# against the headers of another schema. QELGEN is a qelgen built already.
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
cp -R "$source/tests/hostile" "$project/schema"
try_configure() {  # BUILD_DIRECTORY ARGUMENT...
  build=$1
  shift
  cmake -S "$project" -B "$build" -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER="$compiler" "$@" \
    >"$build.log" 2>&1
}
configure() {  # BUILD_DIRECTORY ARGUMENT...
  try_configure "$@" || fail "Configuring $1 failed: $(cat "$1.log")"
}
rebuild() {  # BUILD_DIRECTORY
  cmake --build "$1" --config Release --parallel >"$1.log" 2>&1 ||
    fail "Building $1 failed: $(cat "$1.log")"
}
# Every generated file with its contents.
tree_of() {  # BUILD_DIRECTORY
  (cd "$1/generated" && find . | sort && find . -type f | sort | xargs cat)
}

# A host that includes a header of the schema, creates an instance by name only, and is linked with
# --as-needed, which keeps no library whose symbols it does not use.
cat >"$work/host.cpp" <<'EOF'
#include <QelBase/QelObjectAdmin.h>
#include <QelKOVIX/entities/linux/POINT.h>

#include <iostream>

int main() {
  QEL_BASE::QelObjectAdmin admin;
  std::cout << admin.CreateEntity("LABELLED_POINT", "STEP_KOVIX", 1)->ToString() << '\n';
}
EOF
build_host() {  # INSTALLATION HOST
  "$compiler" -std=c++20 -I"$1/include" "$work/host.cpp" -o "$2" -L"$1/lib" -Wl,--as-needed \
    -lQelKOVIX -lQelBase
}

# With a multi-configuration generator, which puts each configuration's programs apart, qelgen is
# built in its own place.
multi=$work/multi
configure "$multi" -G "Ninja Multi-Config"
grep -q "^-- Building qelgen" "$multi.log" || fail "qelgen was not built: $(cat "$multi.log")"
rebuild "$multi"
cmake --install "$multi" --config Release --prefix "$work/before" >/dev/null
# Every header that qelgen writes is installed, in an area of any name.
[ -e "$work/before/include/QelKOVIX/entities/internal/BOTH.h" ] || fail "An area was not installed"
build_host "$work/before" "$work/host"
LD_LIBRARY_PATH=$work/before/lib "$work/host" >"$work/host.out"
[ "$(cat "$work/host.out")" = '#1=LABELLED_POINT($,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$);' ] ||
  fail "The host printed: $(cat "$work/host.out")"

# Editing the generator's build runs it again.
touch "$project/generator/CMakeLists.txt"
rebuild "$multi"
grep -q "Building qelgen" "$multi.log" || fail "An edit of generator/CMakeLists.txt built nothing"

# With Makefiles and the qelgen of another build, none is built.
make=$work/make
configure "$make" -G "Unix Makefiles" -DQEL_GENERATOR="$qelgen"
! grep -q "Building qelgen" "$make.log" || fail "qelgen was built, though QEL_GENERATOR names one"
[ ! -e "$make/qelgen/bin" ] || fail "qelgen was built in $make/qelgen/bin"
rebuild "$make"
tree_of "$make" >"$work/fresh"

# The build remakes what is removed of its own, and removes what a removed area had.
rm -r "$make/generated/QelKOVIX/entities/linux"
rebuild "$make"
tree_of "$make" | cmp -s - "$work/fresh" || fail "A removed directory was not made again"
mkdir "$project/schema/entities/extra"
printf 'entity EXTRA 17\n' >"$project/schema/entities/extra/extra.schema"
rebuild "$make"
[ -e "$make/generated/QelKOVIX/entities/extra/EXTRA.h" ] || fail "A new area made no classes"
rm -r "$project/schema/entities/extra"
rebuild "$make"
tree_of "$make" | cmp -s - "$work/fresh" || fail "A removed area left files behind"
cmake --install "$make" --prefix "$work/after" >/dev/null
[ ! -e "$work/after/include/QelKOVIX/entities/extra" ] || fail "A removed area was installed"

# A host runs on the library of its own schema, and on no other.
LD_LIBRARY_PATH=$work/after/lib "$work/host" >/dev/null || fail "The host did not run on its own"
sed -i 's/^  label  string$/  label  string\n  note   string/' "$project/schema/entities/linux/points.schema"
rebuild "$make"
cmake --install "$make" --prefix "$work/changed" >/dev/null
if LD_LIBRARY_PATH=$work/changed/lib "$work/host" >"$work/host.out" 2>&1; then
  fail "The host ran on the library of another schema: $(cat "$work/host.out")"
fi
grep -q "undefined symbol: QelKOVIX_schema_" "$work/host.out" ||
  fail "The host stopped, but not for its schema: $(cat "$work/host.out")"

# A qelgen that fails is reported as failing, with what it said; a refusal of the schema as that.
printf '#!/bin/sh\necho "qelgen broke" >&2\nexit 3\n' >"$work/broken"
chmod +x "$work/broken"
if try_configure "$work/broken-build" -DQEL_GENERATOR="$work/broken"; then
  fail "A broken qelgen ran"
fi
grep -q "Running qelgen ($work/broken) failed: 3" "$work/broken-build.log" &&
  grep -q "qelgen broke" "$work/broken-build.log" && ! grep -q refused "$work/broken-build.log" ||
  fail "A broken qelgen was reported so: $(cat "$work/broken-build.log")"
printf 'entity\n' >>"$project/schema/entities/unix/users.schema"
if try_configure "$work/refused" -DQEL_GENERATOR="$qelgen"; then fail "A bad schema was taken"; fi
grep -q "^$project/schema/entities/unix/users.schema:7: error: " "$work/refused.log" &&
  grep -q "qelgen refused the schema" "$work/refused.log" ||
  fail "A bad schema was reported so: $(cat "$work/refused.log")"

echo "Both generators build the library and keep it right, and a host runs on its own schema only."
