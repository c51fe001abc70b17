// Builds a small product with a shape, walks it with a visitor, and resolves its inverse
// attributes.
#include <QelKOVIX/QelKOVIX.h>

#include <iostream>
#include <string>

using namespace QEL_BASE;
using namespace STEP_KOVIX;

namespace {

template <class Entity>
Entity& Create(QelObjectAdmin& admin, const std::string& type, int number) {
  return dynamic_cast<Entity&>(*admin.CreateEntity(type, "STEP_KOVIX", number));
}

// By name, as a file reader would do it: no entity class is needed.
void AddProduct(QelObjectAdmin& admin) {
  QelEntity* application = admin.CreateEntity("APPLICATION_CONTEXT", "STEP_KOVIX", 1);
  application->GetMember("application")->SetQelString("mechanical design");

  QelEntity* context = admin.CreateEntity("PRODUCT_CONTEXT", "STEP_KOVIX", 2);
  context->GetMember("frame_of_reference")->SetQelLink(1);

  QelEntity* product = admin.CreateEntity("PRODUCT", "STEP_KOVIX", 3);
  product->GetMember("id")->SetQelString("B-100");
  product->GetMember("name")->SetQelString("bracket");
  product->GetMember("frame_of_reference")->AddValue(new QelLink(2));

  QelEntity* version = admin.CreateEntity("PRODUCT_DEFINITION_FORMATION", "STEP_KOVIX", 4);
  version->GetMember("of_product")->SetQelLink(3);

  QelEntity* definition = admin.CreateEntity("PRODUCT_DEFINITION", "STEP_KOVIX", 5);
  definition->GetMember("formation")->SetQelLink(4);

  QelEntity* property = admin.CreateEntity("PRODUCT_DEFINITION_SHAPE", "STEP_KOVIX", 6);
  property->GetMember("definition")->SetQelLink(5);

  // A link may name an instance that does not exist yet.
  QelEntity* usage = admin.CreateEntity("SHAPE_DEFINITION_REPRESENTATION", "STEP_KOVIX", 7);
  usage->GetMember("definition")->SetQelLink(6);
  usage->GetMember("used_representation")->SetQelLink(14);
}

// Through the members of the classes.
void AddShape(QelObjectAdmin& admin) {
  auto& millimetre = Create<SI_UNIT>(admin, "SI_UNIT", 10);
  millimetre.dimensions.SetOmitted(true);
  millimetre.prefix.SetQelEnumeration(SI_PREFIX::Enumeration::MILLI);
  millimetre.name.SetQelEnumeration("METRE");

  auto& thickness = Create<MEASURE_REPRESENTATION_ITEM>(admin, "MEASURE_REPRESENTATION_ITEM", 11);
  thickness.name.SetQelString("thickness");
  thickness.value_component.AddQelSelectTypeName("LENGTH_MEASURE");
  thickness.value_component.SetQelReal(2.5);
  thickness.unit_component.SetQelLink(10);

  auto& corner = Create<CARTESIAN_POINT>(admin, "CARTESIAN_POINT", 12);
  corner.name.SetQelString("corner");
  for (const double value : {40.0, 25.0, 0.0}) corner.coordinates.AddValue(new QelReal(value));

  auto& space =
      Create<GEOMETRIC_REPRESENTATION_CONTEXT>(admin, "GEOMETRIC_REPRESENTATION_CONTEXT", 13);
  space.coordinate_space_dimension.SetQelInteger(3);

  auto& shape = Create<SHAPE_REPRESENTATION>(admin, "SHAPE_REPRESENTATION", 14);
  shape.name.SetQelString("bracket");
  shape.items.AddValue(new QelLink(11));
  shape.items.AddValue(new QelLink(12));
  shape.context_of_items.SetQelLink(13);
}

class Describer : public EXPRESS_CLASSES_KOVIX_Visitor {
 public:
  explicit Describer(QelAbstractObjectAdmin* admin) : QelEntityVisitor(admin) {}

  void VisitPRODUCT(PRODUCT* product) override {
    std::cout << "product " << product->id.GetQelString() << '\n';
  }

  void VisitMEASURE_REPRESENTATION_ITEM(MEASURE_REPRESENTATION_ITEM* item) override {
    if (item->value_component.IsLENGTH_MEASURE() && item->unit_component.IsNAMED_UNIT(GetAdmin())) {
      std::cout << item->name.GetQelString() << " is a length of "
                << item->value_component.GetQelReal() << '\n';
    }
  }

  void VisitGEOMETRIC_REPRESENTATION_CONTEXT(GEOMETRIC_REPRESENTATION_CONTEXT* context) override {
    std::cout << "context #" << context->GetEntityNumber() << " is used by "
              << context->representations_in_context.ToString() << '\n';
  }
};

}  // namespace

int main() {
  QelObjectAdmin admin;
  AddProduct(admin);
  AddShape(admin);
  for (const QelEntityPtr& entity : admin.GetEntities()) std::cout << entity->ToString() << '\n';

  EXPRESS_CLASSES_KOVIX_Utility utility;
  utility.ResolveInverseRelations(&admin);

  // The types that a visitor leaves alone are reported to the log. Here we only count them.
  int passedOver = 0;
  QelLog::SetSink([&](QelEntity*, const std::string&, QelLogLevel) { ++passedOver; });
  Describer describer(&admin);
  for (const QelEntityPtr& entity : admin.GetEntities()) entity->Accept(&describer);
  QelLog::SetSink(nullptr);
  std::cout << passedOver << " instances passed over\n";
}
