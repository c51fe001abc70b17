// Turns schema/ into the generated sources of QelKOVIX. The build runs it.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Emitters.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qelgen SCHEMA_DIRECTORY OUTPUT_DIRECTORY\n", stderr);
    return EXIT_FAILURE;
  }
  try {
    const qelgen::Model model(qelgen::ReadDeclarations(qelgen::ReadSchemaFiles(argv[1])));
    qelgen::WriteGeneratedFiles(argv[2], qelgen::Emit(model));
    return EXIT_SUCCESS;
  } catch (const qelgen::SchemaError& error) {
    std::fprintf(stderr, "%s/%s\n", argv[1], error.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qelgen: error: %s\n", error.what());
  }
  return EXIT_FAILURE;
}
