// Turns schema/ into the generated sources of QelKOVIX. The build runs it when it is configured.
//
// Exits with 1 when it refuses the schema, with 2 when it cannot write the output or is called
// wrongly, and with 3 when it fails itself, with its report on one line of standard error. Done,
// it says there how many files it rewrote, as they differed from what it makes, if any.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Emitters.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("qelgen %s\n", QELGEN_VERSION);
    return EXIT_SUCCESS;
  }
  if (argc < 3) {
    std::fputs(
        "usage: qelgen SCHEMA_DIRECTORY OUTPUT_DIRECTORY [MACRO_LISTING...]\n"
        "       qelgen --version\n",
        stderr);
    return 2;
  }
  const std::vector<std::filesystem::path> macroListings(argv + 3, argv + argc);
  const qelgen::Outcome outcome = qelgen::GenerateSources(argv[1], argv[2], macroListings);
  if (!outcome.report.empty()) std::fprintf(stderr, "%s\n", outcome.report.c_str());
  if (outcome.status != qelgen::Status::kDone) return static_cast<int>(outcome.status);
  // Every file that it owns, so that the build has no reading of the schema of its own: the build
  // compiles the sources, and configures itself again when any of these is changed or removed.
  for (const std::string& file : outcome.files) std::printf("%s\n", file.c_str());
  return EXIT_SUCCESS;
}
