// Builds a small product and a shape, prints them, reads three values by name, resolves their
// inverse attributes and walks them with a visitor. The README shows what follows this comment,
// and what the program prints.
#include <QelKOVIX/QelKOVIX.h>  // or a class: its header and <QelBase/QelObjectAdmin.h>

#include <iostream>
#include <string>

using namespace QEL_BASE;
using namespace STEP_KOVIX;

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

int main() {
  QelObjectAdmin admin;
  const auto create = [&](const std::string& type, int number) {
    return admin.CreateEntity(type, "STEP_KOVIX", number);
  };

  // By name, as a file reader would do it: no entity class is needed.
  create("APPLICATION_CONTEXT", 1)->GetMember("application")->SetQelString("mechanical design");
  create("PRODUCT_CONTEXT", 2)->GetMember("frame_of_reference")->SetQelLink(1);
  QelEntity* product = create("PRODUCT", 3);
  product->GetMember("id")->SetQelString("B-100");
  product->GetMember("name")->SetQelString("bracket");
  product->GetMember("frame_of_reference")->AddValue(new QelLink(2));

  // ...or through the members of the classes.
  auto& millimetre = dynamic_cast<SI_UNIT&>(*create("SI_UNIT", 10));
  millimetre.dimensions.SetOmitted(true);
  millimetre.prefix.SetQelEnumeration(SI_PREFIX::Enumeration::MILLI);
  millimetre.name.SetQelEnumeration("METRE");

  auto& thickness =
      dynamic_cast<MEASURE_REPRESENTATION_ITEM&>(*create("MEASURE_REPRESENTATION_ITEM", 11));
  thickness.name.SetQelString("thickness");
  thickness.value_component.AddQelSelectTypeName("LENGTH_MEASURE");
  thickness.value_component.SetQelReal(2.5);
  thickness.unit_component.SetQelLink(10);

  auto& corner = dynamic_cast<CARTESIAN_POINT&>(*create("CARTESIAN_POINT", 12));
  corner.name.SetQelString("corner");
  for (const double value : {40.0, 25.0, 0.0}) corner.coordinates.AddValue(new QelReal(value));

  create("GEOMETRIC_REPRESENTATION_CONTEXT", 13)
      ->GetMember("coordinate_space_dimension")
      ->SetQelInteger(3);

  auto& shape = dynamic_cast<SHAPE_REPRESENTATION&>(*create("SHAPE_REPRESENTATION", 14));
  shape.name.SetQelString("bracket");
  shape.items.AddValue(new QelLink(11));
  shape.items.AddValue(new QelLink(12));
  shape.context_of_items.SetQelLink(13);

  for (const QelEntityPtr& entity : admin.GetEntities()) std::cout << entity->ToString() << '\n';

  // Read by name: every holder has the getters of a real, an integer and a link; those of a
  // string and a literal are on the class of the holder.
  const std::string& id = dynamic_cast<QelString&>(*product->GetMember("id")).GetQelString();
  const std::string prefix =
      dynamic_cast<QelEnumeration&>(*millimetre.GetMember("prefix")).GetQelEnumerationString();
  std::cout << "read by name: " << id << ", " << prefix << ", "
            << thickness.GetMember("value_component")->GetQelReal() << '\n';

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
