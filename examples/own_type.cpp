// A type of a host's own: a subclass of a schema class with a member of its own, registered,
// created by name, printed, resolved, visited and copied. The README shows what follows this
// comment, and what the program prints.
#include <QelKOVIX/QelKOVIX.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace QEL_BASE;
using namespace STEP_KOVIX;

class SURVEY_CONTEXT;

// The visitor of the host's own types.
class SurveyVisitor : public virtual QelEntityVisitor {
 public:
  virtual void VisitSURVEY_CONTEXT(SURVEY_CONTEXT* context) = 0;
};

// The context of a survey's coordinates, with the geodetic datum that they refer to.
class SURVEY_CONTEXT : public GEOMETRIC_REPRESENTATION_CONTEXT {
 public:
  // The base's header shows its positions: three explicit attributes, then the inverse one.
  static constexpr int kBaseExplicit = 3;
  QelString datum;  // [3], after the base's explicit attributes; the inverse one moves to [4]

  static QelEntity* New() { return new SURVEY_CONTEXT; }

  using QelEntity::GetMember;
  QelAttribute* GetMember(int index) override {
    if (index < kBaseExplicit) return GEOMETRIC_REPRESENTATION_CONTEXT::GetMember(index);
    if (index == kBaseExplicit) return &datum;
    return GEOMETRIC_REPRESENTATION_CONTEXT::GetMember(index - 1);  // The base's inverse ones.
  }

  void Accept(QelEntityVisitor* visitor) override {
    if (auto* own = dynamic_cast<SurveyVisitor*>(visitor)) {
      own->VisitSURVEY_CONTEXT(this);
    } else {
      GEOMETRIC_REPRESENTATION_CONTEXT::Accept(visitor);
    }
  }
};

// The record of GEOMETRIC_REPRESENTATION_CONTEXT, with what SURVEY_CONTEXT adds to it.
void RegisterSurveyContext() {
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  const QelEntityRuntimeType& base =
      *registry.GetEntityRuntimeType("GEOMETRIC_REPRESENTATION_CONTEXT", "STEP_KOVIX");
  const int explicitCount = base.GetNofExplicitMembers();  // SURVEY_CONTEXT::kBaseExplicit

  auto supertypes = std::make_unique<std::vector<std::string>>(base.GetQelSuperClasses());
  supertypes->push_back("STEP_KOVIX::GEOMETRIC_REPRESENTATION_CONTEXT");
  auto members = std::make_unique<std::vector<std::string>>(base.GetMemberNames());
  members->insert(members->begin() + explicitCount, "datum");  // Before the inverse ones.

  registry.RegisterEntityRuntimeType(
      new QelEntityRuntimeType("SURVEY_CONTEXT", "SURVEY", &SURVEY_CONTEXT::New, explicitCount + 1,
                               base.GetNofInverseMembers(), explicitCount, false,
                               supertypes.release(), nullptr, members.release(), 1),
      "");
}

class Describer : public EXPRESS_CLASSES_KOVIX_Visitor, public SurveyVisitor {
 public:
  void VisitSURVEY_CONTEXT(SURVEY_CONTEXT* context) override {
    std::cout << context->context_identifier.GetQelString() << " refers to "
              << context->datum.GetQelString() << '\n';
  }
};

int main() {
  RegisterSurveyContext();

  QelObjectAdmin admin;
  QelEntity* context = admin.CreateEntity("SURVEY_CONTEXT", "SURVEY", 1);
  context->GetMember("context_identifier")->SetQelString("site 4");
  context->GetMember("coordinate_space_dimension")->SetQelInteger(3);
  context->GetMember("datum")->SetQelString("ETRS89");
  auto& terrain = dynamic_cast<SHAPE_REPRESENTATION&>(
      *admin.CreateEntity("SHAPE_REPRESENTATION", "STEP_KOVIX", 2));
  terrain.name.SetQelString("terrain");
  terrain.context_of_items.SetQelLink(1);
  std::cout << context->ToString() << '\n';

  // Resolution fills the base's inverse attribute, which the class answers at its new position.
  EXPRESS_CLASSES_KOVIX_Utility utility;
  utility.ResolveInverseRelations(&admin);
  std::cout << "used by " << context->GetMember("representations_in_context")->ToString() << '\n';

  Describer describer;
  context->Accept(&describer);

  const QelEntityPtr copy(new SURVEY_CONTEXT(dynamic_cast<SURVEY_CONTEXT&>(*context)));
  std::cout << "a copy: " << copy->ToString() << '\n';

  // The schema's selects know it as a REPRESENTATION_CONTEXT from the supertypes of its record.
  CHAINED_REPRESENTATION_LINK link;
  link.SetQelLink(1);
  std::cout << "#1 is a REPRESENTATION_CONTEXT: " << std::boolalpha
            << link.IsREPRESENTATION_CONTEXT(&admin) << '\n';
}
