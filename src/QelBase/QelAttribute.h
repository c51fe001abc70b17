#pragma once

#include <QelBase/Export.h>

#include <memory>
#include <string>

namespace QEL_BASE {

class QelAttributeVisitor;

/// The holder of one attribute value.
///
/// A new holder is not provided. Setting or adding a value clears both "not provided" and
/// "omitted"; while either is set, the holder has no value. A setter throws
/// std::invalid_argument for a value that the holder cannot take, and changes nothing. A getter
/// throws std::logic_error if there is no value of its kind.
///
/// Holders have no virtual copy. A copy of a host's holder whose class derives from one of ours is
/// of our class: its own destructor and `ToString` run wherever it stands, and its copier only
/// where its class names one, as a select's `QelSelectClass` does.
class QEL_EXPORT QelAttribute {
 public:
  virtual ~QelAttribute();

  /// These two only set or clear a mark. Clearing the last one uncovers what the holder had
  /// before: in a new one zero, false, unknown, an empty text or aggregate, or still nothing.
  virtual void SetNotProvided(bool notProvided);
  virtual void SetOmitted(bool omitted);
  virtual bool IsNotProvided();
  virtual bool IsOmitted();

  virtual void SetQelReal(double value);
  virtual void SetQelInteger(int value);
  virtual void SetQelString(std::string value);
  virtual void SetQelLink(int entityNumber);
  /// Appends an element that was made with `new`. The holder owns it from the call on, and deletes
  /// it if the call fails. It refuses, and leaves alone, itself, and a select refuses the value
  /// that it holds. Nothing else is looked for: hand each element over once, never a value that
  /// another holder owns, and never one that contains this holder, which would make a cycle.
  virtual void AddValue(QelAttribute* value);
  /// Takes the literal in upper case and without dots.
  virtual void SetQelEnumeration(const std::string& literal);
  virtual void AddQelSelectTypeName(std::string name);

  /// The value in the notation of ISO 10303-21: `$` if not provided, `*` if omitted.
  virtual std::string ToString() = 0;

  virtual double GetQelReal();
  virtual int GetQelInteger();
  /// Never throws: where there is no link it answers 0, which no instance has.
  virtual int GetQelLink();

  virtual void Accept(QelAttributeVisitor* visitor) = 0;

 protected:
  QelAttribute() = default;
  /// These copy only the marks: whether the value is not provided, or omitted.
  QelAttribute(const QelAttribute& other)
      : notProvided_(other.notProvided_), omitted_(other.omitted_) {}
  QelAttribute& operator=(const QelAttribute& other) {
    notProvided_ = other.notProvided_;
    omitted_ = other.omitted_;
    return *this;
  }

  bool IsPresent() const { return !notProvided_ && !omitted_; }
  void MarkPresent() { notProvided_ = omitted_ = false; }
  /// What `ToString` gives for a holder without a value.
  std::string AbsenceMark() const;
  /// Takes over the argument of `AddValue`; refuses null and the holder itself.
  std::unique_ptr<QelAttribute> Adopt(QelAttribute* value) const;
  /// Fails a getter that was asked for `kind`. Spelt so as to mean the same where a host included
  /// <stdnoreturn.h> first, which defines noreturn in C++ as well with Clang.
  [[gnu::__noreturn__]] void ThrowHoldsNo(const char* kind);

 private:
  friend class NestedValues;

  bool notProvided_ = true;
  bool omitted_ = false;
  // Whether the holder is an aggregate or a select, and so may nest. The constructors of
  // `QelAggregation` and `QelSelect` set it, through `NestedValues::Admit`; the walks over nested
  // values read it, and decide by the class which of these holders they open.
  unsigned char shape_ = 0;
};

/// Copies a holder as its own class, so that a deep copy keeps the class of a select or an
/// enumeration. Those classes hand their base `&CopyAs<Class>`, and the base calls it only on a
/// holder of that class or of one derived from it.
using QelCopier = std::unique_ptr<QelAttribute> (*)(const QelAttribute& source);

template <class Holder>
std::unique_ptr<QelAttribute> CopyAs(const QelAttribute& source) {
  return std::make_unique<Holder>(static_cast<const Holder&>(source));
}

}  // namespace QEL_BASE
