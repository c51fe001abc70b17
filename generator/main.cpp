// Turns schema/ into the generated sources of QelKOVIX. The build runs it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Emitters.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qelgen SCHEMA_DIRECTORY OUTPUT_DIRECTORY\n", stderr);
    return EXIT_FAILURE;
  }
  const std::string report = qelgen::GenerateSources(argv[1], argv[2]);
  if (report.empty()) return EXIT_SUCCESS;
  std::fprintf(stderr, "%s\n", report.c_str());
  return EXIT_FAILURE;
}
