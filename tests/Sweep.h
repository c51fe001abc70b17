// What the sweep needs to know of every class, and can learn only from code that names the class.
// GenerateSweep.cpp writes that code.
#pragma once

#include <QelBase/QelBase.h>

#include <memory>
#include <string>
#include <vector>

namespace sweep {

struct Member {
  const char* attribute;
  QEL_BASE::QelAttribute* holder;
};

/// What the Visit method saw that an instance was dispatched to.
struct Arrival {
  std::string method;           // Without "Visit".
  void* argument = nullptr;     // As the method's own class.
  std::vector<Member> members;  // Those of all parts, in ancestor order.
  QEL_BASE::QelEntityPtr copy;  // Made with that class's copy constructor.
};

/// With a `source`, which is of the same class, the Visit method first assigns that to `entity`.
Arrival Dispatch(QEL_BASE::QelEntity& entity, QEL_BASE::QelEntity* source = nullptr);

struct Literal {
  const char* text;
  int enumerator;
};

struct Enumeration {
  const char* name;
  std::unique_ptr<QEL_BASE::QelEnumeration> holder;
  void (*setByValue)(QEL_BASE::QelEnumeration& holder, int value);
  std::vector<Literal> literals;
};

std::vector<Enumeration> Enumerations();

/// One membership test, applied to a select of its class that has the value of `value`.
struct MembershipTest {
  const char* select;
  const char* type;
  bool takesAdmin;
  bool (*apply)(const QEL_BASE::QelSelect& value, QEL_BASE::QelAbstractObjectAdmin* admin);
};

std::vector<MembershipTest> MembershipTests();

}  // namespace sweep
