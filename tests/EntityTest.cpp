/*
 * Checks the entity classes from outside: where each attribute sits, what the type records list
 * and count, and what copies and assignments keep. Instances are made by type name, through a
 * record's CreateInstance or through Create, which takes an admin and a number. ExpectAt ties the
 * numbered access of GetMember to the C++ members, and later tests build on those positions. The
 * last test turns to the factory and the runtime registry that it must leave unchanged.
 */
#include <QelKOVIX/QelKOVIX.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "Support.h"

namespace STEP_KOVIX {
namespace {

using namespace QEL_BASE;
using testing::ElementsAre;

// Neither trait holds from out here, so a MAPPED_ITEM can be neither a local variable nor a plain
// member of another object.
static_assert(!std::is_default_constructible_v<MAPPED_ITEM> &&
              !std::is_destructible_v<MAPPED_ITEM>);
// These pin the exact holder class of members whose type does not follow from their name; a class
// derived from the expected one would fail too.
static_assert(std::is_same_v<decltype(INT_LITERAL::the_value), QelInteger>);
static_assert(std::is_same_v<decltype(LITERAL_NUMBER::the_value), QelReal>);
static_assert(std::is_same_v<decltype(BINARY_LITERAL::lit_value), QelLink>);

// Holder and Owner are deduced from the member pointer, so Owner is the class that declares the
// attribute, often an ancestor of the class named by type.
template <class Holder, class Owner>
void ExpectAt(const std::string& type, int position, const char* name, Holder Owner::*member) {
  SCOPED_TRACE(type + '.' + name);
  const QelEntityPtr entity = RecordOf(type)->CreateInstance();
  // Addresses are compared, not values, as two empty holders would look alike. The cast picks the
  // Owner part of the entity and throws std::bad_cast where there is none.
  EXPECT_EQ(entity->GetMember(position), &(dynamic_cast<Owner&>(*entity).*member));
  EXPECT_EQ(entity->GetMemberNames().at(position), name);
}

TEST(Entity, PositionsInTheHardClasses) {
  // Diamonds, with the inverse attributes after all explicit ones.
  ExpectAt("SI_FORCE_UNIT", 1, "dimensions", &NAMED_UNIT::dimensions);
  // COMMON_DATUM has five explicit and two inverse attributes, so 4 is the last explicit position
  // and 6 the last inverse one.
  ExpectAt("COMMON_DATUM", 4, "identification", &DATUM::identification);
  ExpectAt("COMMON_DATUM", 6, "established_by_relationships", &DATUM::established_by_relationships);
  ExpectAt("VARIATIONAL_PARAMETER", 5, "interpretation", &GENERIC_VARIABLE::interpretation);
  // Redeclarations: by the class itself, along a chain and across branches.
  ExpectAt("NEAR_POINT_RELATIONSHIP", 2, "relating_representation_item",
           &NEAR_POINT_RELATIONSHIP::relating_representation_item);
  ExpectAt("ABS_FUNCTION", 0, "operand", &UNARY_NUMERIC_EXPRESSION::operand);
  ExpectAt("ANGLE_ASSEMBLY_CONSTRAINT_WITH_DIMENSION", 2, "constrained_elements",
           &ANGLE_GEOMETRIC_CONSTRAINT::constrained_elements);
  // One name, two attributes.
  ExpectAt("INSTANCED_FEATURE", 0, "name", &CHARACTERIZED_OBJECT::name);
  // The name check passes for both positions; only the address tells the two holders apart.
  ExpectAt("INSTANCED_FEATURE", 2, "name", &SHAPE_ASPECT::name);
  // Reserved words.
  ExpectAt("BOOLEAN_RESULT", 1, "operator", &BOOLEAN_RESULT::operator_);
  // The underscore belongs to the C++ member alone: GetMemberNames still gives the reserved word
  // itself.
  ExpectAt("DOCUMENT_WITH_CLASS", 4, "class", &DOCUMENT_WITH_CLASS::class_);
}

TEST(Entity, MembersStandInDeclarationOrderEvenAgainstTheirPositions) {
  QelObjectAdmin admin;
  QelEntity& placement = Create(admin, "MECHANISM_BASE_PLACEMENT", 1);
  // A member declared later in a class has the higher address, so position 5 is declared before
  // position 4 here.
  EXPECT_LT(placement.GetMember(5), placement.GetMember(4));
  QelEntity& sketch = Create(admin, "NEUTRAL_SKETCH_REPRESENTATION", 2);
  EXPECT_LT(sketch.GetMember(3), sketch.GetMember(1));
}

TEST(Entity, GetMemberByNameGivesTheFirstOfThatName) {
  QelObjectAdmin admin;
  auto& feature = Create<INSTANCED_FEATURE>(admin, "INSTANCED_FEATURE", 1);
  // The second "name" of this class, at position 2, can be reached by position only.
  EXPECT_EQ(feature.GetMember("name"), feature.GetMember(0));
  EXPECT_EQ(feature.GetMember("of_shape"), feature.GetMember(4));
  // The lookup minds upper and lower case, and an unknown name gives null instead of throwing.
  EXPECT_EQ(feature.GetMember("NAME"), nullptr);
  EXPECT_EQ(Create<FOUNDED_ITEM>(admin, "FOUNDED_ITEM", 2).GetMember("name"), nullptr);
}

TEST(Entity, RecordsHoldTheirLists) {
  EXPECT_THAT(
      RecordOf("SI_FORCE_UNIT")->GetQelSuperClasses(),
      ElementsAre("QEL_BASE::QelEntity", "STEP_KOVIX::DERIVED_UNIT", "STEP_KOVIX::FORCE_UNIT",
                  "STEP_KOVIX::NAMED_UNIT", "STEP_KOVIX::SI_UNIT"));
  // Subtypes of other schemas are listed with their own namespace, so one class name can stand
  // there twice.
  EXPECT_THAT(
      RecordOf("PRODUCT_DEFINITION_CONTEXT")->GetQelSubClasses(),
      ElementsAre("AP203_E2::INSTANCE_USAGE_CONTEXT_ASSIGNMENT",
                  "AP242::INSTANCE_USAGE_CONTEXT_ASSIGNMENT", "STEP_KOVIX::DESIGN_CONTEXT"));
  // The list is no set: a subtype may be repeated, and the repetition has to stay.
  EXPECT_THAT(RecordOf("POINT")->GetQelSubClasses(),
              testing::Contains("STEP_KOVIX::SPHERICAL_POINT").Times(2));
}

TEST(Entity, RecordsHoldTheirCounts) {
  // Explicit, inverse, start index, type number.
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"KINEMATIC_LINK", {0, 0, 0, 598}},
      {"EXECUTED_ACTION", {3, 0, 3, 23}},
      {"DRAWING_REVISION", {3, 1, 0, 108}},
      {"COMMON_DATUM", {5, 2, 5, 1501}},
      {"KINEMATIC_LINK_REPRESENTATION_ASSOCIATION", {4, 0, 3, 660}},
      {"NEUTRAL_SKETCH_REPRESENTATION", {4, 0, 2, 1254}}};
  for (const auto& [type, expected] : cases) {
    const QelEntityPtr entity = RecordOf(type)->CreateInstance();
    // The row is the value and the entity's answers are the matcher, so a failure message shows
    // them in swapped roles.
    EXPECT_THAT(
        expected,
        ElementsAre(entity->GetNofExplicitMembers(), entity->GetNofInverseMembers(),
                    entity->GetExternalMappingStartIndex(), entity->GetTypeNumberOfEntity()))
        << type;
  }
}

TEST(Entity, ACopyAndAnAssignmentOutliveTheirSource) {
  auto sourceAdmin = std::make_unique<QelObjectAdmin>();
  auto& source = Create<EDGE_LOOP>(*sourceAdmin, "EDGE_LOOP", 1);  // A diamond.
  source.name.SetQelString("rim");
  source.edge_list.AddValue(new QelLink(7));

  const QelEntityPtr copy(new EDGE_LOOP(source));
  QelObjectAdmin admin;
  auto& target = Create<EDGE_LOOP>(admin, "EDGE_LOOP", 2);
  // Assignment has to replace this element: the result is (#7), not (#99,#7).
  target.edge_list.AddValue(new QelLink(99));
  // The target keeps its own number, 2, while the copy above, made outside an admin, prints #0.
  target = source;
  // Assigning to itself must not empty the list before reading it.
  target = std::as_const(target);
  // The source goes before the checks, so that anything still shared with it would show.
  sourceAdmin.reset();

  EXPECT_EQ(copy->ToString(), "#0=EDGE_LOOP('rim',(#7));");
  EXPECT_EQ(target.ToString(), "#2=EDGE_LOOP('rim',(#7));");
  EXPECT_EQ(target.GetMember(1), &target.edge_list);
  copy->SetEntityNumber(3);  // It belongs to no admin.
  EXPECT_EQ(copy->GetEntityNumber(), 3);
}

TEST(Entity, AnInstanceKeepsItsOwnClassWhenCopiedOrAssignedFromASubtype) {
  QelObjectAdmin admin;
  auto& point = Create<CARTESIAN_POINT>(admin, "CARTESIAN_POINT", 1);
  point.name.SetQelString("origin");

  // Only the POINT part is copied, so the new object has no coordinates to find.
  const QelEntityPtr copy(new POINT(point));
  EXPECT_EQ(copy->ToString(), "#0=POINT('origin');");
  EXPECT_EQ(copy->GetMember("coordinates"), nullptr);

  auto& item = Create<REPRESENTATION_ITEM>(admin, "REPRESENTATION_ITEM", 2);
  item = point;
  EXPECT_EQ(item.ToString(), "#2=REPRESENTATION_ITEM('origin');");
}

TEST(Factory, IsMadeOnceAndItsCopiesRegisterNothing) {
  EXPRESS_CLASSES_KOVIX_Factory* factory = EXPRESS_CLASSES_KOVIX_Factory::GetInstance();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(EXPRESS_CLASSES_KOVIX_Factory::GetInstance(), factory);
  const auto records = QelRuntimeRegistry::GetInstance()->GetEntityRuntimeTypes();
  {
    // The copy is destroyed before the registry is compared, so a destructor that unregistered
    // something would be noticed as well.
    EXPRESS_CLASSES_KOVIX_Factory copy(*factory);
    copy = *factory;
  }
  EXPECT_EQ(QelRuntimeRegistry::GetInstance()->GetEntityRuntimeTypes(), records);
}

}  // namespace
}  // namespace STEP_KOVIX
