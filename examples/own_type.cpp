// A type of a host's own: a subclass of a schema class with a member of its own, registered,
// created by name, printed, visited and copied. The README shows what follows this comment, and
// what the program prints.
#include <QelKOVIX/QelKOVIX.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace QEL_BASE;
using namespace STEP_KOVIX;

class SURVEYED_POINT;

// The visitor of the host's own types.
class SurveyVisitor : public virtual QelEntityVisitor {
 public:
  virtual void VisitSURVEYED_POINT(SURVEYED_POINT* point) = 0;
};

// A point as a surveyor measured it, with the accuracy of the measurement.
class SURVEYED_POINT : public CARTESIAN_POINT {
 public:
  QelReal accuracy;  // [2], after name and coordinates

  static QelEntity* New() { return new SURVEYED_POINT; }

  using QelEntity::GetMember;
  QelAttribute* GetMember(int index) override {
    return index == 2 ? &accuracy : CARTESIAN_POINT::GetMember(index);
  }

  void Accept(QelEntityVisitor* visitor) override {
    if (auto* own = dynamic_cast<SurveyVisitor*>(visitor)) {
      own->VisitSURVEYED_POINT(this);
    } else {
      CARTESIAN_POINT::Accept(visitor);
    }
  }
};

// The record of CARTESIAN_POINT, with what SURVEYED_POINT adds to it.
void RegisterSurveyedPoint() {
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  const QelEntityRuntimeType& base =
      *registry.GetEntityRuntimeType("CARTESIAN_POINT", "STEP_KOVIX");
  const int explicitCount = base.GetNofExplicitMembers();

  auto supertypes = std::make_unique<std::vector<std::string>>(base.GetQelSuperClasses());
  supertypes->push_back("STEP_KOVIX::CARTESIAN_POINT");
  auto members = std::make_unique<std::vector<std::string>>(base.GetMemberNames());
  members->insert(members->begin() + explicitCount, "accuracy");  // Before any inverse ones.

  registry.RegisterEntityRuntimeType(
      new QelEntityRuntimeType("SURVEYED_POINT", "SURVEY", &SURVEYED_POINT::New, explicitCount + 1,
                               base.GetNofInverseMembers(), explicitCount, false,
                               supertypes.release(), nullptr, members.release(), 1),
      "");
}

class Describer : public EXPRESS_CLASSES_KOVIX_Visitor, public SurveyVisitor {
 public:
  void VisitSURVEYED_POINT(SURVEYED_POINT* point) override {
    std::cout << point->name.GetQelString() << " is within " << point->accuracy.GetQelReal()
              << " of " << point->coordinates.ToString() << '\n';
  }
};

int main() {
  RegisterSurveyedPoint();

  QelObjectAdmin admin;
  QelEntity* point = admin.CreateEntity("SURVEYED_POINT", "SURVEY", 1);
  point->GetMember("name")->SetQelString("benchmark");
  for (const double value : {120.5, 48.25, 3.0}) {
    point->GetMember("coordinates")->AddValue(new QelReal(value));
  }
  point->GetMember("accuracy")->SetQelReal(0.005);
  std::cout << point->ToString() << '\n';

  Describer describer;
  point->Accept(&describer);

  const QelEntityPtr copy(new SURVEYED_POINT(dynamic_cast<SURVEYED_POINT&>(*point)));
  std::cout << "a copy: " << copy->ToString() << '\n';

  // The schema's selects know it as a CARTESIAN_POINT from the supertypes of its record.
  TRIMMING_SELECT trim;
  trim.SetQelLink(1);
  std::cout << "#1 is a CARTESIAN_POINT: " << std::boolalpha << trim.IsCARTESIAN_POINT(&admin)
            << '\n';
}
