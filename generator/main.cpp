// Turns schema/ into the generated sources of QelKOVIX. The build runs it when it is configured.
//
// Its report stands on one line of standard error, and its exit statuses are written at the top of
// Files.cpp. Done, it says there how many generated files it changed, if any, and writes on its
// standard output a line for each file that it owns and for each that it read, so that the build
// has no reading of the schema of its own:
//
//   generated PATH   a file that it owns, relative to the output directory, in the order in which
//                    the build compiles the sources;
//   read PATH        a directory of the schema that it walked, or a schema file that it read, by
//                    the path through which it did: the schema directory as it was named, and
//                    below it the names of the directories and the links that it went through.
//
// The build compiles the sources, and configures itself again when any of these is changed,
// added or removed, or a link among them leads elsewhere. A path holds no line break, as qelgen
// refuses a name that the build cannot follow.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Emitters.h"

namespace {

// The status of a run whose standard output has been written, or reported as it cannot be.
int Flushed() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return EXIT_SUCCESS;
  std::fprintf(stderr, "qelgen: error: standard output cannot be written: %s\n",
               std::strerror(errno));
  return static_cast<int>(qelgen::Status::kNotWritten);
}

}  // namespace

int main(int argc, char** argv) {
  const bool isVersion = argc >= 2 && std::string_view(argv[1]) == "--version";
  if (isVersion && argc == 2) {
    // The fingerprint of the sources that it was built from, which the build compares with its own.
    std::printf("qelgen %s (sources %s)\n", QELGEN_VERSION, QELGEN_SOURCES);
    return Flushed();
  }
  // An empty directory's name, as an unset variable gives, would be the working directory.
  if (argc < 3 || isVersion || *argv[1] == '\0' || *argv[2] == '\0') {
    std::fputs(
        "usage: qelgen SCHEMA_DIRECTORY OUTPUT_DIRECTORY [MACRO_LISTING...]\n"
        "       qelgen --version\n",
        stderr);
    return static_cast<int>(qelgen::Status::kNotWritten);
  }
  const std::vector<std::filesystem::path> macroListings(argv + 3, argv + argc);
  const qelgen::Outcome outcome = qelgen::GenerateSources(argv[1], argv[2], macroListings);
  if (!outcome.report.empty()) std::fprintf(stderr, "%s\n", outcome.report.c_str());
  if (outcome.status != qelgen::Status::kDone) return static_cast<int>(outcome.status);
  for (const std::string& file : outcome.files) std::printf("generated %s\n", file.c_str());
  for (const std::string& path : outcome.read) std::printf("read %s\n", path.c_str());
  return Flushed();
}
