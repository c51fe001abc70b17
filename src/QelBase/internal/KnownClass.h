#pragma once

#include <QelBase/internal/ClassLinkage.h>

#include <cstring>
#include <typeinfo>

namespace QEL_BASE {

/// A class as the registry's records and the copies of a host's holders know it, decided once for
/// each object of its type information: by that object, and also by its name where the name cannot
/// be that of another file's class, as one class may have an object in each library that hides its
/// symbols or is opened on its own. A class that may have internal linkage is known by its object
/// alone, whatever the C++ runtime's == compares: under libstdc++ that compares names where they
/// bear no '*', and Clang writes none, also for a class in an anonymous namespace.
class KnownClass {
 public:
  /// Of no class: stands for none.
  KnownClass() = default;

  /// Reads the name of `type` to tell whether it may be of a class of internal linkage.
  static KnownClass Read(const std::type_info& type) {
    return {type, !MayHaveInternalLinkage(type)};
  }

  /// For a class that is of external linkage by construction, as the classes of a generated
  /// schema are: its name is not read.
  static KnownClass External(const std::type_info& type) { return {type, true}; }

  const std::type_info& Object() const { return *object_; }

  /// Whether `type` stands for this class.
  bool Is(const std::type_info& type) const {
    return &type == object_ || (writtenName_ != nullptr && IsNamed(type));
  }

 private:
  KnownClass(const std::type_info& type, bool isExternal)
      : object_(&type), writtenName_(isExternal ? WrittenName(type) : nullptr) {}

  // Apart, so that a test by the object stays small where it is inlined.
  [[gnu::noinline]] bool IsNamed(const std::type_info& type) const {
    return std::strcmp(writtenName_, WrittenName(type)) == 0;
  }

  const std::type_info* object_ = nullptr;
  // The class's name as the compiler wrote it, where the class has external linkage; else null.
  const char* writtenName_ = nullptr;
};

}  // namespace QEL_BASE
