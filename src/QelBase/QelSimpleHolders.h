// The holders of the simple types, and of references to entity instances. A copy of a class
// derived from one of these is of the one it derives from, here as anywhere: its own destructor and
// `ToString` run, its copy constructor does not.
#pragma once

#include <QelBase/QelAttribute.h>

#include <string>

namespace QEL_BASE {

class QEL_EXPORT QelString : public QelAttribute {
 public:
  QelString();
  explicit QelString(std::string value);
  QelString(const QelString& other);
  QelString& operator=(const QelString& other);
  ~QelString() override;

  void SetQelString(std::string value) override;
  /// Escapes apostrophes, backslashes and the ASCII control characters. Every other byte, UTF-8
  /// among them, stays as it is.
  std::string ToString() override;
  void Accept(QelAttributeVisitor* visitor) override;

  const std::string& GetQelString();

 private:
  std::string value_;
};

class QEL_EXPORT QelReal : public QelAttribute {
 public:
  QelReal() = default;
  explicit QelReal(double value);

  void SetQelReal(double value) override;
  /// The shortest text that reads back as the same value, whatever the locale. ISO 10303-21 has no
  /// notation for what is not finite; that gives `INF`, `-INF` or `NAN`.
  std::string ToString() override;
  double GetQelReal() override;
  void Accept(QelAttributeVisitor* visitor) override;

 private:
  double value_ = 0;
};

class QEL_EXPORT QelInteger : public QelAttribute {
 public:
  QelInteger() = default;
  explicit QelInteger(int value);

  void SetQelInteger(int value) override;
  std::string ToString() override;
  int GetQelInteger() override;
  void Accept(QelAttributeVisitor* visitor) override;

 private:
  int value_ = 0;
};

class QEL_EXPORT QelBoolean : public QelAttribute {
 public:
  /// Takes "T" or "F".
  void SetQelEnumeration(const std::string& literal) override;
  std::string ToString() override;
  void Accept(QelAttributeVisitor* visitor) override;

  bool GetQelBoolean();

 private:
  bool value_ = false;
};

class QEL_EXPORT QelLogical : public QelAttribute {
 public:
  enum class Value { False, True, Unknown };

  /// Takes "T", "F" or "U".
  void SetQelEnumeration(const std::string& literal) override;
  std::string ToString() override;
  void Accept(QelAttributeVisitor* visitor) override;

  Value GetQelLogical();

 private:
  Value value_ = Value::Unknown;
};

/// A reference to an instance, held as its entity number, which is 1 or more. The instance need not
/// exist yet.
class QEL_EXPORT QelLink : public QelAttribute {
 public:
  QelLink() = default;
  explicit QelLink(int entityNumber);

  void SetQelLink(int entityNumber) override;
  std::string ToString() override;
  int GetQelLink() override;
  void Accept(QelAttributeVisitor* visitor) override;

 private:
  int entityNumber_ = 0;
};

}  // namespace QEL_BASE
