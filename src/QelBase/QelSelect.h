#pragma once

#include <QelBase/QelAttribute.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace QEL_BASE {

class QelAbstractObjectAdmin;
class QelSelect;

/// What `QelSelect` has to know of a select class.
struct QelSelectClass {
  struct Enumeration {
    std::string_view name;
    int (*positionOf)(const std::string& literal);  // &PositionIn<the enumeration class>
  };

  QelCopier copier;
  /// The enumerations among the member types, those of nested selects included.
  std::span<const Enumeration> enumerations = {};
  /// These two are set by the base runtime and the generator only, for their own select classes:
  /// the class that, exactly, the walks over nested values open without calling its code, and a
  /// maker of an empty select of that class, into which the copy walk copies. Leave both null in a
  /// class of your own. One that names itself as `ownClass` all the same, with no maker, gets
  /// nothing from it: the walks leave it to its own destructor, copier and `ToString`, as any
  /// other.
  const std::type_info* ownClass = nullptr;
  std::unique_ptr<QelSelect> (*makeEmpty)() = nullptr;
  /// The member types, as a refusal lists them: "LENGTH_MEASURE, PLANE_ANGLE_MEASURE". Empty lists
  /// none.
  std::string_view types = {};
};

/// What the base runtime and the generator give as `makeEmpty`.
template <class Select>
std::unique_ptr<QelSelect> MakeEmpty() {
  return std::make_unique<Select>();
}

template <class Enumeration>
int PositionIn(const std::string& literal) {
  Enumeration holder;
  holder.SetQelEnumeration(literal);
  return holder.GetQelEnumeration();
}

/// The base of the select classes: holds one value of any kind, and the names of its type.
///
/// A link says what it is through its instance. Any other value is named with
/// `AddQelSelectTypeName`, before or after it is set, the outermost type first. Names do not
/// outlive their value: the first name after a value drops the earlier ones, and so does a value of
/// another kind. A name between two values could be meant for either, so keep to one order: the
/// select expects the one in which it got its first name. `select = {}` starts afresh.
///
/// Copies are deep. A select class of your own keeps its destructor, copier and `ToString` wherever
/// it stands, also when it holds an aggregate and stands in one; how deep such values nest is then
/// bounded by the stack, since its own functions run. A copy of it is of its class however often
/// it is copied, by its copier or by a copy constructor that leaves the base to this one, and so
/// is the copier's copy of a class derived from it that names no copier. Holders have no virtual
/// copy: a copy of a class of yours derived from a generated select, or from this one through its
/// default constructor, is of that base class, here as anywhere. A select that is not of the class
/// of the select it was copied from, such as a plain select copied from one of yours, is copied as
/// a plain select and never by your copier; so is one of your class that its copy constructor
/// made from one of a class derived from it.
class QEL_EXPORT QelSelect : public QelAttribute {
 public:
  QelSelect();
  QelSelect(const QelSelect& other);
  QelSelect& operator=(const QelSelect& other);
  ~QelSelect() override;

  void SetQelReal(double value) override;
  void SetQelInteger(int value) override;
  void SetQelString(std::string value) override;
  void SetQelLink(int entityNumber) override;
  /// Appends to the aggregate that the select holds, or begins one in place of any other value.
  /// Refuses that value itself, also while it is withdrawn.
  void AddValue(QelAttribute* value) override;
  /// Takes any well-formed literal, since its type may be named only afterwards.
  void SetQelEnumeration(const std::string& literal) override;
  /// Takes the name of a type: a letter, then letters, digits or underscores.
  void AddQelSelectTypeName(std::string name) override;
  /// `LENGTH_MEASURE(2.5)`. A link stands without type names.
  std::string ToString() override;
  double GetQelReal() override;
  int GetQelInteger() override;
  int GetQelLink() override;
  void Accept(QelAttributeVisitor* visitor) override;

  virtual std::string GetQelString();
  virtual std::vector<QelAttribute*>* GetQelAggregation();
  /// The position of the literal in the enumeration that the value is named after, or in the
  /// select's only enumeration; for "F", "T" and "U", the `QelLogical::Value`.
  virtual int GetQelEnumeration();
  virtual bool IsQelReal();
  virtual bool IsQelInteger();
  virtual bool IsQelString();
  virtual bool IsQelLink();
  virtual bool IsQelAggregation();
  virtual bool IsQelEnumeration();
  /// The holder of the value, valid until the next value is set; null if there is none. For a
  /// literal it is a `QelEnumeration`, which gives the text.
  virtual QelAttribute* GetQelSelectValue();

  /// A copy that is of the same select class.
  std::unique_ptr<QelAttribute> Clone() const;

 protected:
  explicit QelSelect(const QelSelectClass* selectClass);

  /// Whether there is a value, and it was given this type name.
  bool CheckType(const std::string& name);
  /// Whether the value links to an instance in `admin` of this entity type or of a subtype.
  bool CheckType(const std::string& name, QelAbstractObjectAdmin* admin);

 private:
  friend class NestedValues;

  /// Takes the names, marks and kind of `other`, and `value` as the value.
  void Take(const QelSelect& other, std::unique_ptr<QelAttribute> value);

  enum class Kind : unsigned char { None, Real, Integer, String, Link, Aggregation, Enumeration };
  enum class Naming : unsigned char { NotSeenYet, BeforeValue, AfterValue };

  Kind HeldKind() const { return IsPresent() ? kind_ : Kind::None; }
  void Hold(Kind kind, std::unique_ptr<QelAttribute> value);
  /// The class that the select is of: the one that its constructor was given, or, in a copy that
  /// took a host's class from its source, that class where the copy is of the source's class, and
  /// the plain one where it is not, as in a plain select copied from a host's.
  const QelSelectClass* Class() const { return source_ == 0 ? class_ : ClassOfACopy(); }
  const QelSelectClass* ClassOfACopy() const;

  Kind kind_ = Kind::None;
  bool valueIsNewer_ = false;  // A value was set after the last name.
  Naming naming_ = Naming::NotSeenYet;
  // In a copy that took a host's class from its source, the number that `SourceClasses` gave the
  // source's class; 0 where the constructor of the select's own class chose it. In the room that
  // the members before leave free.
  std::uint16_t source_ = 0;
  const QelSelectClass* class_;  // Taken by a copy of a host's class, as above; never assigned.
  std::unique_ptr<QelAttribute> value_;
  std::vector<std::string> names_;
};

}  // namespace QEL_BASE
