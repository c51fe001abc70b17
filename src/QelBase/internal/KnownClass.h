#pragma once

#include <QelBase/internal/ClassLinkage.h>

#include <atomic>
#include <cstring>
#include <typeinfo>

namespace QEL_BASE {

/// A class as the registry's records and the copies of a host's holders know it: by its object of
/// type information, and also by its name where the name cannot be that of another file's class,
/// as one class may have an object in each library that hides its symbols or is opened on its own.
/// A class that may have internal linkage is known by its object alone, whatever the C++ runtime's
/// == compares: under libstdc++ that compares names where they bear no '*', and Clang writes none,
/// also for a class in an anonymous namespace.
///
/// The name is read by its grammar once, when another object of the same name first asks, and the
/// answer is kept: most classes never meet such an object, and their names are never read.
class KnownClass {
 public:
  /// Of no class: stands for none.
  KnownClass() = default;
  explicit KnownClass(const std::type_info& type)
      : object_(&type), writtenName_(WrittenName(type)) {}

  KnownClass(const KnownClass& other)
      : object_(other.object_), writtenName_(other.writtenName_), linkage_(other.Linkage()) {}
  KnownClass& operator=(const KnownClass& other) {
    object_ = other.object_;
    writtenName_ = other.writtenName_;
    linkage_.store(other.Linkage(), std::memory_order_relaxed);
    return *this;
  }
  ~KnownClass() = default;

  const std::type_info& Object() const { return *object_; }

  /// Whether `type` stands for this class.
  bool Is(const std::type_info& type) const { return &type == object_ || IsNamed(type); }

 private:
  enum LinkageRead : unsigned char { kUnread, kExternal, kInternal };

  LinkageRead Linkage() const { return linkage_.load(std::memory_order_relaxed); }

  // Apart, so that a test by the object stays small where it is inlined.
  [[gnu::noinline]] bool IsNamed(const std::type_info& type) const {
    if (std::strcmp(writtenName_, WrittenName(type)) != 0) return false;
    const LinkageRead linkage = Linkage();
    return linkage == kExternal || (linkage == kUnread && ReadLinkage());
  }

  // Apart again, as it runs once for a class. Threads that read the name at once find the same
  // answer, so the first to keep it needs no lock.
  [[gnu::noinline]] bool ReadLinkage() const {
    const bool isExternal = !MayHaveInternalLinkage(*object_);
    linkage_.store(isExternal ? kExternal : kInternal, std::memory_order_relaxed);
    return isExternal;
  }

  const std::type_info* object_ = nullptr;
  const char* writtenName_ = nullptr;  // As the compiler wrote it.
  mutable std::atomic<LinkageRead> linkage_ = kUnread;
};

}  // namespace QEL_BASE
