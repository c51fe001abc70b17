# Shortcuts over the CMake presets. Each installs the Debian packages that it lacks.

EXAMPLE_PACKAGES := g++ cmake ninja-build
BUILD_PACKAGES := $(EXAMPLE_PACKAGES) libgtest-dev libgmock-dev libbenchmark-dev
CLANG_PACKAGES := clang libclang-rt-dev
OWN_CODE = $(shell find benchmarks examples generator src tests -name '*.h' -o -name '*.cpp')

.PHONY: example test bench sanitize tsan test-package lint format clean configure-release \
  configure-sanitize configure-tsan
.NOTPARALLEL: # The targets share build trees, and Ninja uses every core anyway.

# Needs only a compiler, CMake and Ninja: it builds no tests and no benchmarks.
example:
	@scripts/install-packages $(EXAMPLE_PACKAGES)
	cmake --preset examples
	cmake --build --preset examples
	build/examples/examples/bracket
	build/examples/examples/own_type

test: configure-release
	cmake --build --preset release
	ctest --preset release

bench: configure-release
	cmake --build --preset release --target qel_benchmarks qelgen_benchmarks
	build/release/benchmarks/qel_benchmarks --benchmark_repetitions=9 --benchmark_min_time=0.3 \
	  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
	build/release/benchmarks/qelgen_benchmarks --benchmark_repetitions=3

sanitize: configure-sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# The tests that run threads. Without address randomisation, so that the sanitizer finds the memory
# layout that it expects whatever the kernel's settings.
tsan: configure-tsan
	cmake --build --preset tsan
	setarch $$(uname -m) -R ctest --preset tsan

test-package: configure-release
	@scripts/install-packages $(CLANG_PACKAGES)
	cmake --build --preset release --target QelKOVIX
	scripts/test-package build/release g++ clang++

lint: configure-sanitize
	@scripts/install-packages clang-format clang-tidy
	@clang-format --dry-run --Werror $(OWN_CODE)
	@echo $(filter %.cpp,$(OWN_CODE)) | xargs -n 1 -P $$(nproc) clang-tidy --quiet -p build/sanitize

format:
	@scripts/install-packages clang-format
	@clang-format -i $(OWN_CODE)

clean:
	rm -rf build

configure-release:
	@scripts/install-packages $(BUILD_PACKAGES)
	cmake --preset release

configure-sanitize:
	@scripts/install-packages $(BUILD_PACKAGES) $(CLANG_PACKAGES)
	cmake --preset sanitize

configure-tsan:
	@scripts/install-packages $(BUILD_PACKAGES) $(CLANG_PACKAGES)
	cmake --preset tsan
