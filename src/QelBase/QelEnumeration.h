#pragma once

#include <QelBase/QelAttribute.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

namespace QEL_BASE {

/// The base of the enumeration classes: holds one literal of the map that the class passes in. A
/// copy of a class of yours derived from a generated enumeration is of that enumeration, here as
/// anywhere.
///
/// A message shows the text of a generated enumeration as it is, as it shows those of the base
/// runtime's holders: such a class says so when it constructs this base. The text of a class of
/// yours is shown as a text of yours, escaped.
class QEL_EXPORT QelEnumeration : public QelAttribute {
 public:
  /// From the text of each literal to its position, counted from 0.
  using LiteralMap = std::map<std::string, int>;

  QelEnumeration();
  QelEnumeration(const QelEnumeration& other);
  QelEnumeration& operator=(const QelEnumeration& other);
  ~QelEnumeration() override;

  using QelAttribute::SetQelEnumeration;
  std::string ToString() override;
  void Accept(QelAttributeVisitor* visitor) override;

  /// The position of the literal.
  virtual int GetQelEnumeration();
  /// The text of the literal, without dots.
  virtual std::string GetQelEnumerationString();

  /// A copy that is of the same enumeration class.
  std::unique_ptr<QelAttribute> Clone() const;

 protected:
  explicit QelEnumeration(QelCopier copier);
  /// As the base runtime and the generator construct their own classes: `copier` makes exactly
  /// the class, and its text is this base's. Leave it to them.
  struct OwnClass {};
  QelEnumeration(QelCopier copier, OwnClass /*claim*/);

  /// The holder goes on referring to the map, which must be a static of its class. Once
  /// that is destroyed at exit, the holder can be destroyed but no longer read.
  void SetQelEnumeration(const std::string& literal, const LiteralMap* literals);
  void SetQelEnumeration(int position, const LiteralMap* literals);

  static void FillLiteralMap(LiteralMap& map, std::initializer_list<const char*> literals);

 private:
  const LiteralMap::value_type& Literal();

  friend class NestedValues;

  // These two belong to the object's class, so they are neither copied nor assigned. The mark
  // stands first, where it fits in what the base leaves free.
  bool isOwnClass_ = false;
  QelCopier copier_;
  const LiteralMap::value_type* literal_ = nullptr;
};

}  // namespace QEL_BASE
