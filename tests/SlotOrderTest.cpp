// The order of the virtual operations is part of the binary interface, and nothing else would
// notice a declaration that moved.
#include <QelKOVIX/inverse/EXPRESS_CLASSES_KOVIX_Utility.h>
#include <QelKOVIX/types/KNOT_TYPE.h>
#include <QelKOVIX/visitor/EXPRESS_CLASSES_KOVIX_Visitor.h>

#include <array>
#include <bit>
#include <cstddef>

#include "Support.h"

namespace STEP_KOVIX {
namespace {

using namespace QEL_BASE;

// A pointer to a virtual method begins with the offset of its slot, plus one on some processors.
template <class Method>
std::size_t SlotOf(Method method) {
  // A method in slot 2 with 8-byte pointers is stored as 16, or as 17 with the plus one. The
  // division gives 2 for both, so the same test serves either kind of processor.
  return std::bit_cast<std::array<std::size_t, 2>>(method)[0] / sizeof(void*);
}

// The methods must be given in the order of their declaration, since `slot` goes up by one for
// each. They differ in type, hence the pack.
template <class... Methods>
void ExpectSlotsFrom(std::size_t slot, Methods... methods) {
  // Braces keep the order of the pack, and a failure does not end the loop, so one run shows each
  // slot that moved.
  for (const std::size_t actual : {SlotOf(methods)...}) EXPECT_EQ(actual, slot++);
}

// Under the Itanium C++ ABI a virtual destructor takes two slots, one to destroy and one to
// destroy and delete.
constexpr std::size_t kAfterDestructor = 2;

TEST(SlotOrder, Holders) {
  using A = QelAttribute;
  ExpectSlotsFrom(kAfterDestructor, &A::SetNotProvided, &A::SetOmitted, &A::IsNotProvided,
                  &A::IsOmitted, &A::SetQelReal, &A::SetQelInteger, &A::SetQelString,
                  &A::SetQelLink, &A::AddValue, &A::SetQelEnumeration, &A::AddQelSelectTypeName,
                  &A::ToString, &A::GetQelReal, &A::GetQelInteger, &A::GetQelLink, &A::Accept);
  // The sixteen operations above fill slots 2 to 17, so what a derived holder adds begins at 18.
  const std::size_t next = SlotOf(&A::Accept) + 1;

  using S = QelSelect;
  ExpectSlotsFrom(next, &S::GetQelString, &S::GetQelAggregation, &S::GetQelEnumeration,
                  &S::IsQelReal, &S::IsQelInteger, &S::IsQelString, &S::IsQelLink,
                  &S::IsQelAggregation, &S::IsQelEnumeration, &S::GetQelSelectValue);
  ExpectSlotsFrom(next, &QelAggregation::GetQelElements);
  // The typed pointer picks one overload of the name, as a pack cannot deduce it.
  void (KNOT_TYPE::*setByValue)(KNOT_TYPE::Enumeration) = &KNOT_TYPE::SetQelEnumeration;
  ExpectSlotsFrom(next, &KNOT_TYPE::GetQelEnumeration, &KNOT_TYPE::GetQelEnumerationString,
                  setByValue);
}

TEST(SlotOrder, EntitiesAdminsVisitorsAndUtilities) {
  using E = QelEntity;
  QelAttribute* (E::*byName)(const std::string&) = &E::GetMember;
  QelAttribute* (E::*byIndex)(int) = &E::GetMember;
  ExpectSlotsFrom(kAfterDestructor, byName, byIndex, &E::GetMemberNames, &E::GetQelClassName,
                  &E::GetQelSuperClasses, &E::GetQelSubClasses, &E::GetNofInverseMembers,
                  &E::GetNofExplicitMembers, &E::GetExternalMappingStartIndex,
                  &E::GetTypeNumberOfEntity, &E::InsertInObjTree, &E::SetEntityNumber,
                  &E::GetEntityNumber, &E::ToString, &E::Accept);
  ExpectSlotsFrom(kAfterDestructor, &QelAbstractObjectAdmin::GetEntityByNumber,
                  &QelAbstractObjectAdmin::GetAdminId);
  // No virtual destructor comes before this method, so the count starts at 0.
  ExpectSlotsFrom(0, &EXPRESS_CLASSES_KOVIX_Utility::ResolveInverseRelations);

  using V = EXPRESS_CLASSES_KOVIX_Visitor;
  ExpectSlotsFrom(kAfterDestructor, &V::VisitQelExternalMappingEntity, &V::VisitACTION);
  // Only the distance is tested here: a Visit method added or lost between these two changes it.
  EXPECT_EQ(SlotOf(&V::VisitFILE_SCHEMA) - SlotOf(&V::VisitACTION), 1594U - 11U);
}

}  // namespace
}  // namespace STEP_KOVIX
