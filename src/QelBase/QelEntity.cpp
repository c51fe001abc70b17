#include <QelBase/QelAttribute.h>
#include <QelBase/QelEntity.h>
#include <QelBase/QelEntityRuntimeType.h>
#include <QelBase/QelRuntimeRegistry.h>
#include <QelBase/internal/ClassName.h>
#include <QelBase/internal/EntityNumber.h>
#include <QelBase/internal/Escape.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace QEL_BASE {
namespace {

// Names the record whose class has the name of the entity's, if one does, as two classes of
// internal linkage in two files may: a host that registered the one would take the other for it.
[[noreturn, gnu::cold, gnu::noinline]] void ThrowNoRecord(const QelEntity& entity,
                                                          const QelEntityRuntimeType* named) {
  std::string message =
      "no runtime type is registered for the class " + DemangledName(typeid(entity));
  if (named != nullptr) {
    message += "; the class of the entity type " +
               QuoteType(named->GetQelClassName(), named->GetSchemaName()) +
               " has its name, but is taken for another, as the name may be of a class of internal "
               "linkage";
  }
  throw std::logic_error(message);
}

}  // namespace

void QelEntityDeleter::operator()(QelEntity* entity) const { delete entity; }

QelEntity::QelEntity(const QelEntity& /*other*/) {}

QelEntity& QelEntity::operator=(const QelEntity& /*other*/) { return *this; }

QelEntity::~QelEntity() = default;

QelAttribute* QelEntity::GetMember(const std::string& name) {
  const std::vector<std::string>& names = GetMemberNames();
  const auto found = std::find(names.begin(), names.end(), name);
  return found != names.end() ? GetMember(static_cast<int>(found - names.begin())) : nullptr;
}

QelAttribute* QelEntity::GetMember(int /*index*/) { return nullptr; }

const std::vector<std::string>& QelEntity::GetMemberNames() {
  return RuntimeType().GetMemberNames();
}

const std::string& QelEntity::GetQelClassName() const { return RuntimeType().GetQelClassName(); }

const std::vector<std::string>& QelEntity::GetQelSuperClasses() const {
  return RuntimeType().GetQelSuperClasses();
}

const std::vector<std::string>& QelEntity::GetQelSubClasses() const {
  return RuntimeType().GetQelSubClasses();
}

int QelEntity::GetNofInverseMembers() { return RuntimeType().GetNofInverseMembers(); }

int QelEntity::GetNofExplicitMembers() { return RuntimeType().GetNofExplicitMembers(); }

int QelEntity::GetExternalMappingStartIndex() {
  return RuntimeType().GetExternalMappingStartIndex();
}

int QelEntity::GetTypeNumberOfEntity() { return RuntimeType().GetTypeNumberOfEntity(); }

bool QelEntity::InsertInObjTree() const { return RuntimeType().InsertInObjTree(); }

void QelEntity::SetEntityNumber(int entityNumber) {
  RequireEntityNumber(entityNumber);
  if (isInAdmin_ && entityNumber != entityNumber_) {
    throw std::logic_error("cannot renumber #" + std::to_string(entityNumber_) + " to #" +
                           std::to_string(entityNumber) + ": an admin holds it");
  }
  entityNumber_ = entityNumber;
}

int QelEntity::GetEntityNumber() { return entityNumber_; }

std::string QelEntity::ToString() {
  std::string text = '#' + std::to_string(GetEntityNumber()) + '=' + GetQelClassName() + '(';
  const int count = GetNofExplicitMembers();
  for (int index = 0; index < count; ++index) {
    if (index > 0) text += ',';
    QelAttribute* member = GetMember(index);
    if (member == nullptr) {
      throw std::logic_error("the class " + DemangledName(typeid(*this)) +
                             " has no member at the position " + std::to_string(index) +
                             ", which its record counts among the explicit attributes");
    }
    text += member->ToString();
  }
  return text + ");";
}

void QelEntity::Accept(QelEntityVisitor* /*visitor*/) {}

const QelEntityRuntimeType* QelEntity::LookUpRuntimeType() const {
  return QelRuntimeRegistry::GetInstance()->FindByClass(typeid(*this));
}

const QelEntityRuntimeType& QelEntity::RuntimeType() const {
  const QelEntityRuntimeType* type = FindRuntimeType();
  if (type == nullptr) {
    ThrowNoRecord(*this, QelRuntimeRegistry::GetInstance()->FindByNameOfClass(typeid(*this)));
  }
  return *type;
}

}  // namespace QEL_BASE
