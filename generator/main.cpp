// Turns schema/ into the generated sources of QelKOVIX. The build runs it when it is configured.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Emitters.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: qelgen SCHEMA_DIRECTORY OUTPUT_DIRECTORY [MACRO_LISTING...]\n", stderr);
    return EXIT_FAILURE;
  }
  const std::vector<std::filesystem::path> macroListings(argv + 3, argv + argc);
  const qelgen::Outcome outcome = qelgen::GenerateSources(argv[1], argv[2], macroListings);
  if (!outcome.report.empty()) {
    std::fprintf(stderr, "%s\n", outcome.report.c_str());
    return EXIT_FAILURE;
  }
  // The build compiles these, so that it has no reading of the schema of its own.
  for (const std::string& unit : outcome.translationUnits) std::printf("%s\n", unit.c_str());
  return EXIT_SUCCESS;
}
