#!/bin/sh
# Usage: tests/BuildSystemTest.sh SOURCE_DIRECTORY COMPILER QELGEN
#
# Uses the build as a user of CMake would, on a copy of the project whose schema is the small one
# of tests/hostile: with the plain commands of a multi-configuration generator and with Makefiles,
# with a qelgen built elsewhere, after removing generated files and a schema's area, and with hosts
# that collect unused sections and were built against the headers of another schema, with a new
# version, and in a cross build. QELGEN is a qelgen built already.
. "$(dirname "$0")/ProjectCopy.sh"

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
  # With a count, as Makefiles would start every compiler at once without one.
  cmake --build "$1" --parallel 4 >"$1.log" 2>&1 ||
    fail "Building $1 failed: $(cat "$1.log")"
}
# Whether the log of a command says what the pattern matches, in a message that CMake may have
# broken over lines.
says() {  # LOG PATTERN
  tr '\n' ' ' <"$1" | sed 's/  */ /g' | grep -q "$2"
}
# Every generated file with its contents.
tree_of() {  # BUILD_DIRECTORY
  (cd "$1/generated" && find . | sort && find . -type f | sort | xargs cat)
}

# Hosts that create an instance by name only, linked with --as-needed, which keeps no library
# whose symbols they do not use, and with --gc-sections, which drops every section that nothing
# refers to: one that includes a header of the schema, built by hand and through CMake, and one
# that includes none, which only the CMake target keeps linked.
mkdir "$work/hosts"
cat >"$work/hosts/host.cpp" <<'EOF'
#include <QelBase/QelObjectAdmin.h>
#ifdef WITH_HEADER
#include <QelKOVIX/entities/linux/POINT.h>
#endif

#include <iostream>

int main() {
  QEL_BASE::QelObjectAdmin admin;
  std::cout << admin.CreateEntity("LABELLED_POINT", "STEP_KOVIX", 1)->ToString() << '\n';
}
EOF
cat >"$work/hosts/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(Hosts CXX)
find_package(QelKOVIX CONFIG REQUIRED)
foreach(host with_header by_name_only)
  add_executable(${host} host.cpp)
  target_link_libraries(${host} PRIVATE Qel::KOVIX)
  target_compile_options(${host} PRIVATE -ffunction-sections -fdata-sections)
  target_link_options(${host} PRIVATE LINKER:--as-needed,--gc-sections)
endforeach()
target_compile_definitions(with_header PRIVATE WITH_HEADER)
EOF
build_hosts() {  # INSTALLATION
  # By hand with lld where it is installed, which drops more than the default linker.
  linker=
  ! command -v ld.lld >/dev/null || linker=-fuse-ld=lld
  "$compiler" -std=c++20 -DWITH_HEADER -ffunction-sections -fdata-sections -I"$1/include" \
    "$work/hosts/host.cpp" -o "$work/host" $linker -L"$1/lib" -Wl,--as-needed,--gc-sections \
    -lQelKOVIX -lQelBase
  cmake -S "$work/hosts" -B "$work/hosts/build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_PREFIX_PATH="$1" >"$work/hosts.log" 2>&1 &&
    cmake --build "$work/hosts/build" >>"$work/hosts.log" 2>&1 ||
    fail "Building the hosts failed: $(cat "$work/hosts.log")"
}
run_hosts() {  # INSTALLATION
  for host in "$work/host" "$work/hosts/build/with_header" "$work/hosts/build/by_name_only"; do
    LD_LIBRARY_PATH=$1/lib "$host" >"$work/host.out" 2>&1 ||
      fail "$host failed: $(cat "$work/host.out")"
    [ "$(cat "$work/host.out")" = '#1=LABELLED_POINT($,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$);' ] ||
      fail "$host printed: $(cat "$work/host.out")"
  done
}

# With a multi-configuration generator, which puts each configuration's programs apart, qelgen is
# built in its own place, and the plain commands build and install the same configuration.
multi=$work/multi
configure "$multi" -G "Ninja Multi-Config"
grep -q "^-- Building qelgen" "$multi.log" || fail "qelgen was not built: $(cat "$multi.log")"
rebuild "$multi"
# A header that lies among the generated ones, and a link there, are no part of the installation.
echo '#error' >"$multi/generated/QelKOVIX/stray.h"
ln -s /usr/include/stdio.h "$multi/generated/QelKOVIX/types/straylink.h"
cmake --install "$multi" --prefix "$work/before" >"$multi.log" 2>&1 ||
  fail "Installing what the plain build built failed: $(cat "$multi.log")"
# Every header that qelgen writes is installed, in an area of any name.
[ -e "$work/before/include/QelKOVIX/entities/internal/BOTH.h" ] || fail "An area was not installed"
for stray in stray.h types/straylink.h; do
  [ ! -e "$work/before/include/QelKOVIX/$stray" ] && [ ! -L "$work/before/include/QelKOVIX/$stray" ] ||
    fail "$stray, which qelgen did not write, was installed"
done
build_hosts "$work/before"
run_hosts "$work/before"

# Editing the generator's build runs it again.
touch "$project/generator/CMakeLists.txt"
rebuild "$multi"
grep -q "Building qelgen" "$multi.log" || fail "An edit of generator/CMakeLists.txt built nothing"

# Without GoogleTest, a configure that builds the tests says to install it or to leave them out.
if cmake -S "$project" -B "$work/no-gtest" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/no-gtest.log" 2>&1; then
  fail "A configure of the tests without GoogleTest went on"
fi
says "$work/no-gtest.log" "The tests need GoogleTest, which was not found: install it .*, or \
configure with -DBUILD_TESTING=OFF, which leaves out the tests" ||
  fail "A configure without GoogleTest was reported so: $(cat "$work/no-gtest.log")"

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

# The hosts run on the library of their own schema, and those that include a header on no other.
run_hosts "$work/after"
sed -i 's/^  label  string$/  label  string\n  note   string/' "$project/schema/entities/linux/points.schema"
rebuild "$make"
cmake --install "$make" --prefix "$work/changed" >/dev/null
for host in "$work/host" "$work/hosts/build/with_header"; do
  if LD_LIBRARY_PATH=$work/changed/lib "$host" >"$work/host.out" 2>&1; then
    fail "$host ran on the library of another schema: $(cat "$work/host.out")"
  fi
  grep -q "undefined symbol: QelKOVIX_schema_" "$work/host.out" ||
    fail "$host stopped, but not for its schema: $(cat "$work/host.out")"
done

# A qelgen that fails is reported as failing, with what it said; one of another version is not
# run, and the message names both versions and how to build one; a refusal of the schema is
# reported as that.
version=$("$qelgen" --version)
printf '#!/bin/sh\n[ "$1" != --version ] || exec echo "%s"\necho "qelgen broke" >&2\nexit 3\n' \
  "$version" >"$work/broken"
printf '#!/bin/sh\necho "qelgen 0.1.0"\n' >"$work/old"
chmod +x "$work/broken" "$work/old"
if try_configure "$work/broken-build" -DQEL_GENERATOR="$work/broken"; then
  fail "A broken qelgen ran"
fi
grep -q "Running qelgen ($work/broken) failed: 3" "$work/broken-build.log" &&
  grep -q "qelgen broke" "$work/broken-build.log" && ! grep -q refused "$work/broken-build.log" ||
  fail "A broken qelgen was reported so: $(cat "$work/broken-build.log")"
if try_configure "$work/old-build" -DQEL_GENERATOR="$work/old"; then fail "An old qelgen ran"; fi
says "$work/old-build.log" "names $work/old, which is qelgen 0.1.0, and this project needs $version\. " &&
  says "$work/old-build.log" "cmake -S $project/generator -B qelgen-build" ||
  fail "An old qelgen was reported so: $(cat "$work/old-build.log")"
# One that says the version but lists less than the build needs of every schema is refused, with
# what it did not list: nothing at all, or the real list without what the pattern matches.
while IFS=';' read -r dropped missing; do
  printf '#!/bin/sh\n[ "$1" != --version ] || exec "%s" --version\n' "$qelgen" >"$work/lacking"
  [ -z "$dropped" ] || printf '"%s" "$@" | grep -v -E -e "%s"\n' "$qelgen" "$dropped" >>"$work/lacking"
  chmod +x "$work/lacking"
  if try_configure "$work/lacking-build" -DQEL_GENERATOR="$work/lacking"; then
    fail "A qelgen that lists too little was taken: $dropped"
  fi
  says "$work/lacking-build.log" "qelgen ($work/lacking) wrote the sources of $project/schema in \
$work/lacking-build/generated/QelKOVIX and did not list $missing, which the build needs" ||
    fail "A qelgen that lists too little was reported so: $(cat "$work/lacking-build.log")"
done <<EOF
;a source to compile, the header QelKOVIX.h, the header frame/SchemaFingerprint.h, the header visitor/EXPRESS_CLASSES_KOVIX_Visitor.h, the schema directory $project/schema, among what it read
\.cpp$|^generated visitor/EXPRESS_CLASSES_KOVIX_Visitor\.h$;a source to compile, the header visitor/EXPRESS_CLASSES_KOVIX_Visitor.h
^read $project/schema$;the schema directory $project/schema, among what it read
EOF
# One for another machine, whose ELF header says so, is said to be one, and is not run: exec would
# hand it to /bin/sh as a script.
foreign_machine='\267\000' # AArch64, or x86-64 on AArch64.
[ "$(uname -m)" != aarch64 ] || foreign_machine='\076\000'
cp "$qelgen" "$work/foreign"
printf "$foreign_machine" | dd of="$work/foreign" bs=1 seek=18 conv=notrunc 2>/dev/null
if try_configure "$work/foreign-build" -DQEL_GENERATOR="$work/foreign"; then
  fail "A qelgen for another machine ran"
fi
says "$work/foreign-build.log" "names $work/foreign, which is a program for 64-bit [^,]*, and this \
machine runs those for 64-bit [^,]*, so it cannot run here\. Set QEL_GENERATOR to $version, built \
from these sources with a compiler for the machine that builds, .* -B qelgen-build" &&
  ! grep -q "answered" "$work/foreign-build.log" ||
  fail "A qelgen for another machine was reported so: $(cat "$work/foreign-build.log")"

# A macro of the build's flags that meets a word of the generated code's own is refused at the
# listing of the configuration that is built, Release, as a fault of the flags.
if try_configure "$work/flags" -DQEL_GENERATOR="$qelgen" -DCMAKE_CXX_FLAGS=-DmemberTable=1; then
  fail "A macro of the flags that meets the generated code was taken"
fi
grep -q "^$work/flags/qelgen/macros-c++20-release.txt: error: the compiler defines memberTable, " \
  "$work/flags.log" &&
  grep -q "qelgen could not write the sources" "$work/flags.log" ||
  fail "A macro of the flags was reported so: $(cat "$work/flags.log")"
# One that meets a name of the schema is refused at the name, as a macro of the flags, at the same
# listing, which the build names as well.
if try_configure "$work/flags" -DQEL_GENERATOR="$qelgen" -DCMAKE_CXX_FLAGS=-DLABELLED_POINT=1; then
  fail "A macro of the flags that meets a name of the schema was taken"
fi
grep -q "^$project/schema/entities/linux/points.schema:32: error: LABELLED_POINT is a macro of \
the build's flags, as $work/flags/qelgen/macros-c++20-release.txt lists " "$work/flags.log" &&
  says "$work/flags.log" "qelgen refused the schema in $project/schema, as a name of it, or one \
made of a name, meets a macro .* which $work/flags/qelgen/macros-c++20-release.txt lists, for" ||
  fail "A macro of the flags that meets a name was reported so: $(cat "$work/flags.log")"

printf 'entity\n' >>"$project/schema/entities/unix/users.schema"
if try_configure "$work/refused" -DQEL_GENERATOR="$qelgen"; then fail "A bad schema was taken"; fi
grep -q "^$project/schema/entities/unix/users.schema:7: error: " "$work/refused.log" &&
  grep -q "qelgen refused the schema" "$work/refused.log" ||
  fail "A bad schema was reported so: $(cat "$work/refused.log")"
cp "$source/tests/hostile/entities/unix/users.schema" "$project/schema/entities/unix/users.schema"

# A qelgen of the version but of other sources is refused: a comment added to a source of the
# generator refuses the qelgen of another build at the next build, with the fingerprints that each
# says, and a build that makes its own builds it anew and takes it. A source added changes it too.
echo '// A note.' >>"$project/generator/Names.cpp"
if cmake --build "$make" >"$make.log" 2>&1; then fail "A qelgen of other sources was taken"; fi
rebuild "$multi"
grep -q "Building qelgen" "$multi.log" || fail "An edit of a generator source built no qelgen"
edited=$("$multi/qelgen/bin/qelgen" --version)
[ "$edited" != "$version" ] || fail "An edit of a generator source left qelgen saying $version"
says "$make.log" "names $qelgen, which is $version, and this project needs $edited, built from \
its sources.* Set QEL_GENERATOR to $edited, .* -B qelgen-build" ||
  fail "A qelgen of other sources was reported so: $(cat "$make.log")"
: >"$project/generator/Notes.h"
rebuild "$multi"
[ "$("$multi/qelgen/bin/qelgen" --version)" != "$edited" ] ||
  fail "A source added to the generator left qelgen saying $edited"

# The version is given in one file, which the project and qelgen's own build both include: a new
# one there builds qelgen anew, which says it, however the project's CMakeLists.txt is written.
sed -i 's/^set(QEL_VERSION .*)$/set(QEL_VERSION 0.99.1)/' "$project/cmake/QelVersion.cmake"
sed -i 's/^project(QelKOVIX /project(QelKOVIX\n  /' "$project/CMakeLists.txt"
rebuild "$multi"
case $("$multi/qelgen/bin/qelgen" --version) in "qelgen 0.99.1 (sources "*")") ;; *) false ;; esac ||
  fail "A new version gave qelgen $("$multi/qelgen/bin/qelgen" --version)"

# In a cross build, whose compiler makes programs that cannot start here, qelgen is built for the
# machine that builds, without the toolchain and the target's compiler that CXX may name; where that
# fails, the message says what to set, CXX_FOR_BUILD or QEL_GENERATOR, and not CMake's CXX.
printf '#!/bin/sh\nexec "%s" "$@" -Wl,--dynamic-linker=/nowhere/ld.so\n' "$compiler" \
  >"$work/target-c++"
chmod +x "$work/target-c++"
printf 'set(CMAKE_SYSTEM_NAME Linux)\nset(CMAKE_CXX_COMPILER %s)\n' "$work/target-c++" \
  >"$work/toolchain.cmake"
cmake=$(command -v cmake)
cross_configure() {  # BUILD_DIRECTORY ARGUMENT...
  build=$1
  shift
  "$cmake" -S "$project" -B "$build" -G Ninja -DBUILD_TESTING=OFF "$@" >"$build.log" 2>&1
}
CXX="$work/target-c++" cross_configure "$work/cross" \
  -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" || fail "Configuring a cross build failed: $(cat "$work/cross.log")"
grep -q "^-- Building qelgen, .* for the machine that builds$" "$work/cross.log" ||
  fail "A cross build built no qelgen of its own: $(cat "$work/cross.log")"
# A compiler that fails to configure qelgen's build leaves the next configure to configure it afresh.
if (export CXX_FOR_BUILD=/bin/false && "$cmake" "$work/cross" >"$work/cross.log" 2>&1); then
  fail "A cross build took a qelgen that /bin/false built"
fi
"$cmake" "$work/cross" >"$work/cross.log" 2>&1 ||
  fail "A cross build failed after a CXX_FOR_BUILD that failed: $(cat "$work/cross.log")"
# A machine with no compiler on its PATH has the assembler, the linker, ar and Ninja still. There
# CXX_FOR_BUILD names one, and a later configure, which the build may run in another environment, keeps it; where it is
# gone, and qelgen is built again, the message says that it was kept, and how to drop it.
mkdir "$work/no-compiler"
ln -s "$(command -v as)" "$(command -v ld)" "$(command -v ar)" "$(command -v ninja)" \
  "$work/no-compiler"
printf '#!/bin/sh\nexec "%s" "$@"\n' "$compiler" >"$work/named-c++"
chmod +x "$work/named-c++"
(export PATH="$work/no-compiler" CXX_FOR_BUILD="$work/named-c++" &&
  cross_configure "$work/cross-named" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" &&
  unset CXX_FOR_BUILD && "$cmake" "$work/cross-named" >"$work/cross-named.log" 2>&1) ||
  fail "A cross build with CXX_FOR_BUILD failed: $(cat "$work/cross-named.log")"
# Where a kept one fails, the message says so too, and its command names another.
printf '#!/bin/sh\nexit 1\n' >"$work/named-c++"
touch "$project/generator/Names.cpp"
if "$cmake" "$work/cross-named" >"$work/cross-named.log" 2>&1; then
  fail "A cross build ran a CXX_FOR_BUILD that fails"
fi
says "$work/cross-named.log" "CXX_FOR_BUILD named $work/named-c++ at an earlier configure of \
$work/cross-named, where it built qelgen, which keeps it .* and it failed now: give CXX_FOR_BUILD \
another compiler, or configure with -U QEL_CXX_FOR_BUILD to drop it\. This is a cross build" &&
  ! grep -q -- "-DCMAKE_CXX_COMPILER=$work/named-c++" "$work/cross-named.log" ||
  fail "A CXX_FOR_BUILD kept that fails was reported so: $(cat "$work/cross-named.log")"
rm "$work/named-c++"
touch "$project/generator/Names.cpp"
if "$cmake" "$work/cross-named" >"$work/cross-named.log" 2>&1; then
  fail "A cross build ran a CXX_FOR_BUILD that is gone"
fi
says "$work/cross-named.log" "CXX_FOR_BUILD named $work/named-c++ at an earlier configure of \
$work/cross-named, which keeps it .* and it is none now: give CXX_FOR_BUILD another compiler, or \
configure with -U QEL_CXX_FOR_BUILD to drop it\. This is a cross build" ||
  fail "A CXX_FOR_BUILD that is gone was reported so: $(cat "$work/cross-named.log")"
# -U QEL_CXX_FOR_BUILD drops it: where the PATH has no compiler, none is found, and none is kept.
if (export PATH="$work/no-compiler" &&
  "$cmake" -U QEL_CXX_FOR_BUILD "$work/cross-named" >"$work/cross-named.log" 2>&1); then
  fail "A cross build without a compiler for qelgen ran"
fi
says "$work/cross-named.log" "No C++ compiler was found for the machine that builds, where \
qelgen, which writes the sources of the schema, runs\. " ||
  fail "-U QEL_CXX_FOR_BUILD kept it: $(cat "$work/cross-named.log")"
# One that names no compiler, or a program that is none, is not kept for a later configure.
for given in /nowhere/c++ /bin/false; do
  if (export CXX_FOR_BUILD=$given && cross_configure "$work/cross-dropped" \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake") ||
    (export PATH="$work/no-compiler" && cross_configure "$work/cross-dropped" \
      -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake"); then
    fail "A cross build without a compiler for qelgen ran"
  fi
  says "$work/cross-dropped.log" "No C++ compiler was found for the machine that builds, where \
qelgen, which writes the sources of the schema, runs\. " ||
    fail "A CXX_FOR_BUILD of $given was kept: $(cat "$work/cross-dropped.log")"
  rm -r "$work/cross-dropped"
done
# A compiler for another machine, as its programs' ELF header says.
cat >"$work/foreign-c++" <<EOF
#!/bin/sh
"$compiler" "\$@" || exit
case " \$* " in *" -c "*) exit 0 ;; esac
out=a.out
previous=
for argument; do
  [ "\$previous" != -o ] || out=\$argument
  previous=\$argument
done
[ -f "\$out" ] || exit 0 # It linked nothing, as for --version.
printf '$foreign_machine' | dd of="\$out" bs=1 seek=18 conv=notrunc 2>/dev/null
EOF
chmod +x "$work/foreign-c++"
# What a compiler that CXX_FOR_BUILD names and that fails is told, as it is not kept.
not_kept="which failed, and which is not kept for the configures that follow, as the build keeps \
one only once it has built qelgen"
while IFS='|' read -r setting said named; do
  if (export "$setting" && cross_configure "$work/cross-failing" \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake"); then
    fail "A cross build with $setting ran"
  fi
  says "$work/cross-failing.log" "$said\. This is a cross build, .* set CXX_FOR_BUILD to a \
compiler for the machine that builds, or QEL_GENERATOR to qelgen 0.99.1 (sources [0-9a-f]*) \
built for it, .* -B qelgen-build" && ! grep -q '"CXX"' "$work/cross-failing.log" &&
    { [ "$named" != none ] || ! grep -q -- "-DCMAKE_CXX_COMPILER=${setting#*=}" \
      "$work/cross-failing.log"; } ||
    fail "A cross build with $setting was reported so: $(cat "$work/cross-failing.log")"
  rm -r "$work/cross-failing"
done <<EOF
CXX_FOR_BUILD=/nowhere/c++|No C++ compiler was found for the machine that builds, .* (CXX_FOR_BUILD names /nowhere/c++, which is none)|none
PATH=$work/no-compiler|No C++ compiler was found for the machine that builds, where qelgen, which writes the sources of the schema, runs|
CXX_FOR_BUILD=$work/target-c++|The qelgen built in .* for the machine that builds cannot run here ([^)]*)\. CXX_FOR_BUILD names $work/target-c++, $not_kept|none
CXX_FOR_BUILD=$work/foreign-c++|The qelgen built in .* for the machine that builds is a program for 64-bit [^,]*, and this machine runs those for 64-bit [^,]*, so it cannot run here\. $work/foreign-c++, which built it, makes programs for another machine as well\. CXX_FOR_BUILD names $work/foreign-c++, $not_kept|none
CXX_FOR_BUILD=/bin/false|Configuring qelgen in .* failed:.* CXX_FOR_BUILD names /bin/false, $not_kept|none
EOF

# Where CXX names a compiler for another machine, though no toolchain declares a cross build, the
# message says so, and the command that it suggests, run where CXX still names that one, builds
# the qelgen that the project needs.
wanted=$("$multi/qelgen/bin/qelgen" --version)
if (export CXX="$work/foreign-c++" && cross_configure "$work/foreign-cxx"); then
  fail "A qelgen that a compiler for another machine built ran"
fi
says "$work/foreign-cxx.log" "so it cannot run here\. $work/foreign-c++, which built it, makes \
programs for another machine, though no toolchain declares a cross build\. Set QEL_GENERATOR" ||
  fail "A compiler for another machine in CXX was reported so: $(cat "$work/foreign-cxx.log")"
suggested=$(sed -n 's/^ *\(.*cmake -S .* && cmake --build qelgen-build\)$/\1/p' "$work/foreign-cxx.log")
mkdir "$work/suggested-here"
(export CXX="$work/foreign-c++" && cd "$work/suggested-here" && CMAKE_BUILD_PARALLEL_LEVEL=4 \
  sh -c "$suggested") >"$work/suggested.log" 2>&1 ||
  fail "The suggested command '$suggested' failed: $(cat "$work/suggested.log")"
[ "$("$work/suggested-here/qelgen-build/qelgen" --version 2>&1)" = "$wanted" ] ||
  fail "The suggested command '$suggested' built a qelgen that answers: \
$("$work/suggested-here/qelgen-build/qelgen" --version 2>&1)"

# The command that a message suggests builds a qelgen that runs here, of the version of the
# project, also where the environment names the toolchain and the target's compiler.
export CMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" CXX="$work/target-c++"
if cross_configure "$work/cross-old" -DQEL_GENERATOR="$work/old"; then fail "An old qelgen ran"; fi
suggested=$(sed -n 's/^ *\(env -u .* && cmake --build qelgen-build\)$/\1/p' "$work/cross-old.log")
[ -n "$suggested" ] || fail "An old qelgen was reported so: $(cat "$work/cross-old.log")"
mkdir "$work/suggested"
(cd "$work/suggested" && CMAKE_BUILD_PARALLEL_LEVEL=4 sh -c "$suggested") >"$work/suggested.log" 2>&1 ||
  fail "The suggested command failed: $(cat "$work/suggested.log")"
unset CMAKE_TOOLCHAIN_FILE CXX
[ "$("$work/suggested/qelgen-build/qelgen" --version 2>&1)" = "$wanted" ] ||
  fail "The suggested command built a qelgen that answers: \
$("$work/suggested/qelgen-build/qelgen" --version 2>&1)"
try_configure "$work/suggested-build" -DQEL_GENERATOR="$work/suggested/qelgen-build/qelgen" ||
  fail "The qelgen that the suggested command built was refused: $(cat "$work/suggested-build.log")"

# An area that a link in the schema leads to is followed as qelgen read it, with no glob of the
# build's own: an entity added in it, a file added to it, an attribute added in one of its files,
# the link led elsewhere and the link removed are each generated by the build alone.
classes=$multi/generated/QelKOVIX/entities/extra
mkdir "$work/linked" "$work/other"
printf 'entity EXTRA 17\n' >"$work/linked/extra.schema"
printf 'entity OTHER 17\n' >"$work/other/other.schema"
ln -s "$work/linked" "$project/schema/entities/extra"
rebuild "$multi"
[ -e "$classes/EXTRA.h" ] || fail "A linked area made no classes: $(cat "$multi.log")"
printf 'entity MORE 18\n' >"$work/linked/more.schema"
rebuild "$multi"
[ -e "$classes/MORE.h" ] || fail "A file added to a linked area made no class"
printf 'entity EXTRA 17\n  note string\n' >"$work/linked/extra.schema"
rebuild "$multi"
grep -q "QelString note;" "$classes/EXTRA.h" || fail "An attribute added in a linked area was not generated"
rm "$work/linked/more.schema"
ln -sfn "$work/other" "$project/schema/entities/extra"
rebuild "$multi"
[ -e "$classes/OTHER.h" ] && [ ! -e "$classes/EXTRA.h" ] ||
  fail "A link led elsewhere was not followed: $(ls "$classes")"
rm "$project/schema/entities/extra"
rebuild "$multi"
[ ! -e "$classes" ] || fail "A removed link left its classes"

echo "Both generators build the library and keep it right, hosts run on their own schema only, and"
echo "a cross build runs a qelgen for the machine that builds; the build follows a linked area."
