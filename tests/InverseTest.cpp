/*
 * Checks how links from one entity to another are turned into the inverse attributes of the entity
 * referred to. The tests fill an admin with entities, set links in forward attributes, resolve,
 * and compare the text of the inverse lists, where "(#2)" is one link and "$" a list that nothing
 * filled. One test runs a table of relations over the registered types; the others pin down order,
 * duplicates, nested lists and references that must be skipped. The last does without the fixture,
 * since it checks which utility is installed.
 */
#include <QelKOVIX/entities/representation/REPRESENTATION.h>
#include <QelKOVIX/inverse/EXPRESS_CLASSES_KOVIX_Utility.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <vector>

#include "Support.h"

namespace STEP_KOVIX {
namespace {

using namespace QEL_BASE;
using Utility = EXPRESS_CLASSES_KOVIX_Utility;

// The caller owns the new list until it hands it to an aggregate, here as a row of a grid.
QelAggregation* Links(std::initializer_list<int> numbers) {
  auto* list = new QelAggregation;
  for (const int number : numbers) list->AddValue(new QelLink(number));
  return list;
}

// GoogleTest builds a new fixture for each test, so numbers start afresh in an empty admin.
// Constructing `utility` also installs it as the instance that `Resolve` looks up.
class Inverse : public testing::Test {
 protected:
  // Returns the attribute, not the entity, so that a link can be set in the same statement. The
  // type must have a member of that name, as the result is dereferenced unchecked.
  QelAttribute& Add(int number, const std::string& type, const std::string& attribute) {
    return *Create(admin, type, number).GetMember(attribute);
  }
  std::string Text(int number, const std::string& attribute) {
    return admin.GetEntityByNumber(number)->GetMember(attribute)->ToString();
  }
  void Resolve() { QelUtility::GetInstance(true)->ResolveInverseRelations(&admin); }

  QelObjectAdmin admin;
  Utility utility;
};

// Resolution must list in `inverse` of a target each source whose `forward` refers to it. The loop
// below unpacks the fields by position, and all have one type, so a changed order would still
// compile.
struct Relation {
  const char* target;
  const char* inverse;
  const char* source;
  const char* forward;
};

const std::vector<Relation> kRelations = {
    {"APPLICATION_CONTEXT", "context_elements", "APPLICATION_CONTEXT_ELEMENT",
     "frame_of_reference"},
    {"COMPOSITE_CURVE_SEGMENT", "using_curves", "COMPOSITE_CURVE", "segments"},
    {"COMPOSITE_SHAPE_ASPECT", "component_relationships", "SHAPE_ASPECT_RELATIONSHIP",
     "relating_shape_aspect"},
    {"DATUM", "established_by_relationships", "SHAPE_ASPECT_RELATIONSHIP", "related_shape_aspect"},
    {"DATUM_FEATURE", "feature_basis_relationship", "SHAPE_ASPECT_RELATIONSHIP",
     "relating_shape_aspect"},
    {"DATUM_TARGET", "target_basis_relationship", "SHAPE_ASPECT_RELATIONSHIP",
     "relating_shape_aspect"},
    {"DERIVED_SHAPE_ASPECT", "deriving_relationships", "SHAPE_ASPECT_DERIVING_RELATIONSHIP",
     "relating_shape_aspect"},
    {"DOCUMENT", "representation_types", "DOCUMENT_REPRESENTATION_TYPE", "represented_document"},
    {"GENERIC_VARIABLE", "interpretation", "ENVIRONMENT", "syntactic_representation"},
    {"KINEMATIC_GROUND_REPRESENTATION", "property", "KINEMATIC_PROPERTY_REPRESENTATION_RELATION",
     "used_representation"},
    {"KINEMATIC_JOINT", "structure", "KINEMATIC_STRUCTURE", "joints"},
    {"KINEMATIC_LINK_REPRESENTATION", "link_representation_relation",
     "KINEMATIC_LINK_REPRESENTATION_RELATION", "geometric_aspects"},
    {"LINEARLY_SUPERIMPOSED_STATE", "components", "STATE_COMPONENT", "state"},
    {"PRESENTATION_SET", "areas", "AREA_IN_SET", "in_set"},
    {"PRODUCT_DEFINITION_PROCESS", "product_definitions", "PROCESS_PRODUCT_ASSOCIATION", "process"},
    {"PROPERTY_PROCESS", "properties", "PROCESS_PROPERTY_ASSOCIATION", "process"},
    {"REPRESENTATION_CONTEXT", "representations_in_context", "REPRESENTATION", "context_of_items"},
    {"REPRESENTATION_MAP", "map_usage", "MAPPED_ITEM", "mapping_source"},
    {"SURFACE_PATCH", "using_surfaces", "RECTANGULAR_COMPOSITE_SURFACE", "segments"},
    {"SYMMETRIC_SHAPE_ASPECT", "basis_relationships", "SHAPE_ASPECT_RELATIONSHIP",
     "relating_shape_aspect"},
    {"TEXT_FONT", "glyphs", "CHARACTER_GLYPH_FONT_USAGE", "font"},
    {"TEXT_FONT_FAMILY", "fonts", "TEXT_FONT_IN_FAMILY", "family"},
    {"VARIATIONAL_REPRESENTATION", "cm_link", "VARIATIONAL_CURRENT_REPRESENTATION_RELATIONSHIP",
     "rep_1"}};

// A record lists its ancestors with the schema in front, as in "STEP_KOVIX::REPRESENTATION", but
// gives its own name bare, hence the two forms of comparison.
bool IsA(const QelEntityRuntimeType& type, const std::string& name) {
  const auto& ancestors = type.GetQelSuperClasses();
  return type.GetQelClassName() == name ||
         std::find(ancestors.begin(), ancestors.end(), "STEP_KOVIX::" + name) != ancestors.end();
}

// Covers the positions that move in subtypes, at both ends of the link.
TEST_F(Inverse, EverySourceTypeFeedsEveryTargetTypeOfItsRelation) {
  const auto types = QelRuntimeRegistry::GetInstance()->GetEntityRuntimeTypes();
  std::set<const QelEntityRuntimeType*> sources;
  std::set<std::pair<const QelEntityRuntimeType*, std::string>> filled;
  for (const auto& [targetName, inverse, sourceName, forward] : kRelations) {
    for (const QelEntityRuntimeType* source : types) {
      if (!IsA(*source, sourceName)) continue;
      sources.insert(source);
      for (const QelEntityRuntimeType* target : types) {
        if (!IsA(*target, targetName)) continue;
        filled.emplace(target, inverse);

        // A new admin for each pair lets the numbers 1 and 2 be used again and leaves exactly one
        // link to expect.
        QelObjectAdmin pair;
        QelAttribute* links = Create(pair, target->GetQelClassName(), 1).GetMember(inverse);
        QelAttribute* reference = Create(pair, source->GetQelClassName(), 2).GetMember(forward);
        // Some forward attributes are aggregates, such as `segments`, and take the link as an
        // element; the others hold it themselves.
        if (dynamic_cast<QelAggregation*>(reference) != nullptr) {
          reference->AddValue(new QelLink(1));
        } else {
          reference->SetQelLink(1);
        }
        utility.ResolveInverseRelations(&pair);
        EXPECT_EQ(links->ToString(), "(#2)")
            << source->GetQelClassName() << " to " << target->GetQelClassName() << '.' << inverse;
      }
    }
  }
  // The totals guard the loops: a name in the table that matched no type would otherwise skip its
  // checks without failing. Types are counted once here, even if they feed several relations.
  EXPECT_EQ(sources.size(), 126U);
  EXPECT_EQ(filled.size(), 57U);
}

TEST_F(Inverse, LinksStandInStepOrderThenCreationOrderAndASecondCallAppendsAgain) {
  Create(admin, "REPRESENTATION_CONTEXT", 1);
  Add(2, "SHAPE_REPRESENTATION", "context_of_items").SetQelLink(1);
  Add(9, "REPRESENTATION", "context_of_items").SetQelLink(1);
  Add(3, "REPRESENTATION", "context_of_items").SetQelLink(1);
  Add(4, "FACETED_BREP_SHAPE_REPRESENTATION", "context_of_items").SetQelLink(1);
  Resolve();
  // Sources come grouped by type, FACETED_BREP_SHAPE_REPRESENTATION, REPRESENTATION, then
  // SHAPE_REPRESENTATION. Within REPRESENTATION, #9 precedes #3 because it was created first,
  // whatever the numbers.
  EXPECT_EQ(Text(1, "representations_in_context"), "(#4,#9,#3,#2)");
  Resolve();
  EXPECT_EQ(Text(1, "representations_in_context"), "(#4,#9,#3,#2,#4,#9,#3,#2)");
}

TEST_F(Inverse, EachElementOfAnAggregateGivesALink) {
  Create(admin, "COMPOSITE_CURVE_SEGMENT", 1);
  auto& segments = dynamic_cast<QelAggregation&>(Add(2, "COMPOSITE_CURVE", "segments"));
  segments.AddValue(new QelLink(1));
  segments.AddValue(new QelReal(1));
  // Pushed straight into the element list to put a null between the links; it and the real must be
  // skipped without ending the walk.
  segments.GetQelElements()->push_back(nullptr);
  segments.AddValue(new QelLink(1));
  Add(3, "BOUNDARY_CURVE", "segments").AddValue(new QelLink(1));
  Resolve();
  // #2 stands twice because it holds two links to the segment: duplicates are kept.
  EXPECT_EQ(Text(1, "using_curves"), "(#3,#2,#2)");
}

TEST_F(Inverse, TheRowsOfAGridOfPatchesAreWalked) {
  for (const int patch : {1, 2, 3, 4}) Create(admin, "SURFACE_PATCH", patch);
  QelAttribute& grid = Add(5, "RECTANGULAR_COMPOSITE_SURFACE", "segments");
  grid.AddValue(Links({1, 2}));
  grid.AddValue(Links({3, 4}));
  // This row still holds a link to patch 1, so reading it despite its mark would give "(#5,#5)"
  // there.
  QelAggregation* withdrawn = Links({1});
  withdrawn->SetNotProvided(true);
  grid.AddValue(withdrawn);
  // A host's own aggregate may have no list to give.
  struct Listless : QelAggregation {
    std::vector<QelAttribute*>* GetQelElements() override { return nullptr; }
  };
  auto* listless = new Listless;
  // Marked as provided, so that the row is not passed over for that reason before its null list is
  // met.
  listless->SetNotProvided(false);
  grid.AddValue(listless);
  Resolve();
  for (const int patch : {1, 2, 3, 4}) EXPECT_EQ(Text(patch, "using_surfaces"), "(#5)");
}

TEST_F(Inverse, BothEndsOfAShapeAspectRelationshipAreFollowed) {
  Create(admin, "COMMON_DATUM", 1);
  QelEntity& both = Create(admin, "SHAPE_ASPECT_RELATIONSHIP", 2);
  both.GetMember("relating_shape_aspect")->SetQelLink(1);
  both.GetMember("related_shape_aspect")->SetQelLink(1);
  Add(3, "SHAPE_ASPECT_RELATIONSHIP", "related_shape_aspect").SetQelLink(1);
  Resolve();
  EXPECT_EQ(Text(1, "component_relationships"), "(#2)");
  // #2 refers to the datum by both attributes and lands in both lists, once in each; #3 sets only
  // the related end and so appears only here.
  EXPECT_EQ(Text(1, "established_by_relationships"), "(#2,#3)");
}

// Both sources have the right attribute name and a valid link, but are not of the type that the
// relation names, so the lists stay "$".
TEST_F(Inverse, OnlyTheDeclaredSourceTypeFeeds) {
  Create(admin, "APEX", 1);
  Add(2, "SHAPE_ASPECT_RELATIONSHIP", "relating_shape_aspect").SetQelLink(1);
  Create(admin, "KINEMATIC_GROUND_REPRESENTATION", 3);
  Add(4, "PROPERTY_DEFINITION_REPRESENTATION", "used_representation").SetQelLink(3);
  Resolve();
  EXPECT_EQ(Text(1, "deriving_relationships"), "$");
  EXPECT_EQ(Text(3, "property"), "$");
}

TEST_F(Inverse, WhatLeadsNowhereIsPassedOverAndTheRestIsResolved) {
  Create(admin, "REPRESENTATION_CONTEXT", 1);
  Create(admin, "REPRESENTATION", 2);
  // No entity has the number 404, and #2 in the next line exists but is no context.
  Add(3, "REPRESENTATION", "context_of_items").SetQelLink(404);
  Add(4, "REPRESENTATION", "context_of_items").SetQelLink(2);
  QelAttribute& omitted = Add(5, "REPRESENTATION", "context_of_items");
  // The link itself is good, so only the omitted mark can keep #5 out.
  omitted.SetQelLink(1);
  omitted.SetOmitted(true);
  // The ancestor's member, which the redeclaration has replaced.
  Create<REPRESENTATION>(admin, "KINEMATIC_LINK_REPRESENTATION", 6).context_of_items.SetQelLink(1);
  Add(7, "REPRESENTATION", "context_of_items").SetQelLink(1);
  QelObjectAdmin other;
  Create(other, "REPRESENTATION", 8).GetMember("context_of_items")->SetQelLink(1);

  // A null admin must be accepted and do nothing.
  utility.ResolveInverseRelations(nullptr);
  Resolve();
  EXPECT_EQ(Text(1, "representations_in_context"), "(#7)");
}

// An installed utility is deleted when another is constructed, so one that may be displaced must
// come from `new`. The fixture's is a member, which is why this test does not use it.
TEST(Utility, DeletesTheOneThatItDisplacesAndWithdrawsItself) {
  struct Counted : Utility {
    explicit Counted(int& counter) : destroyed(counter) {}
    ~Counted() override { ++destroyed; }
    int& destroyed;
  };
  int destroyed = 0;
  QelUtility* first = new Counted(destroyed);
  EXPECT_EQ(QelUtility::GetInstance(false), first);
  {
    Utility second;
    EXPECT_EQ(destroyed, 1);
    {
      // Copying and assigning install nothing: otherwise `second`, which is on the stack, would be
      // displaced, and the end of `copy` would leave no instance.
      Utility copy(second);
      copy = second;
    }
    EXPECT_EQ(QelUtility::GetInstance(false), &second);
  }
  // With none installed, the argument decides between a null result and an exception.
  EXPECT_EQ(QelUtility::GetInstance(false), nullptr);
  EXPECT_THROW(QelUtility::GetInstance(true), std::runtime_error);
}

}  // namespace
}  // namespace STEP_KOVIX
