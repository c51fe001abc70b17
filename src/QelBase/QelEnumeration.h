#pragma once

#include <QelBase/QelAttribute.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

namespace QEL_BASE {

/// The base of the enumeration classes: holds one literal of the map that the class passes in. A
/// copy of a class of yours derived from a generated enumeration is of that enumeration, here as
/// anywhere. A class of yours that names its copier keeps it in its copies, as a select class of
/// yours does, and an enumeration copied from one of yours that is not of its class, such as a
/// plain one, is copied as a plain one, never by your copier.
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
  /// The copier of the class that the holder is of: the one that its constructor was given, or, in
  /// a copy that took a host's copier from its source, that copier where the copy is of the
  /// source's class, and the plain one where it is not, as in a plain enumeration copied from a
  /// host's.
  QelCopier Copier() const { return source_ == 0 ? copier_ : CopierOfACopy(); }
  QelCopier CopierOfACopy() const;

  friend class NestedValues;

  // These belong to the object's class, so they are never assigned; a copy of a host's class takes
  // them from its source. The first two stand where they fit in what the base leaves free. In such
  // a copy, `source_` is the number that `SourceClasses` gave the source's class; 0 where the
  // constructor of the holder's own class chose the copier.
  bool isOwnClass_ = false;
  std::uint16_t source_ = 0;
  QelCopier copier_;
  const LiteralMap::value_type* literal_ = nullptr;
};

}  // namespace QEL_BASE
