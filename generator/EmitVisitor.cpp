/*
 * Generates the visitor class, with one virtual Visit method for each entity, as one header and a
 * source for each batch of entities. A source holds each entity's Visit method, which only
 * reports, and a free function VisitAs that leads to it. VisitAs takes any QelEntityVisitor and
 * calls nothing where that is not of the generated class. Its cast must be dynamic, as static_cast
 * cannot go down from a virtual base.
 */
#include "Emitters.h"
#include "Names.h"
#include "Text.h"

namespace qelgen {
namespace {

constexpr std::string_view kHeader = R"(
#pragma once

#include <QelBase/QelEntityVisitor.h>
#include <QelKOVIX/frame/SchemaCheck.h>

namespace STEP_KOVIX {

${classes}

/// Derive from this, override the methods of the types that you handle, and pass it to Accept.
///
/// An instance comes to the method of its own class only, never to that of a supertype. A method
/// that is not overridden logs "not implemented so far" at level 1.
class QEL_EXPORT EXPRESS_CLASSES_KOVIX_Visitor : public virtual QEL_BASE::QelEntityVisitor {
 public:
  EXPRESS_CLASSES_KOVIX_Visitor();
  /// The base is virtual, so a derived class must itself pass the admin to QelEntityVisitor.
  explicit EXPRESS_CLASSES_KOVIX_Visitor(QEL_BASE::QelAbstractObjectAdmin* admin);
  EXPRESS_CLASSES_KOVIX_Visitor(const EXPRESS_CLASSES_KOVIX_Visitor& other);
  EXPRESS_CLASSES_KOVIX_Visitor& operator=(const EXPRESS_CLASSES_KOVIX_Visitor& other);
  ~EXPRESS_CLASSES_KOVIX_Visitor() override;

  void VisitQelExternalMappingEntity(QEL_BASE::QelExternalMappingEntity* entity) override;

  // By type number.
  ${methods}

 private:
  void ReportDefault(QEL_BASE::QelEntity* entity);
};

}  // namespace STEP_KOVIX
)";

constexpr std::string_view kSource = R"(
#include <QelKOVIX/visitor/EXPRESS_CLASSES_KOVIX_Visitor.h>

${includes}

namespace STEP_KOVIX {

${methods}

}  // namespace STEP_KOVIX
)";

// What each class's Accept calls stands with its method, as the visitor's header, which a class
// added changes, is read here and not by the class's own source.
constexpr std::string_view kMethod = R"(
void EXPRESS_CLASSES_KOVIX_Visitor::`Visit${name}(`${name}* entity) {
  ReportDefault(entity);
}

void VisitAs${name}(`${name}* visitedEntity, `QEL_BASE::QelEntityVisitor* anyVisitor) {
  if (auto* ourVisitor = dynamic_cast<EXPRESS_CLASSES_KOVIX_Visitor*>(anyVisitor)) {
    ourVisitor->Visit${name}(visitedEntity);
  }
}
)";

}  // namespace

void EmitVisitor(const Model& model, Files& out) {
  const auto each = [&](std::string_view pattern) {
    return Lines(model.entities, [&](const Entity& entity) {
      return Fill(pattern, {{"name", entity.name.text}});
    });
  };
  // The header uses entities through pointers only, so forward declarations are enough, and it
  // needs no entity's header.
  out["visitor/EXPRESS_CLASSES_KOVIX_Visitor.h"] =
      Finish("entities",
             Fill(kHeader, {{"classes", each("class ${name};")},
                            {"methods", each("virtual void Visit${name}(`${name}* entity);")}}));
  // The division into chunks serves the registration. Here it shows only in where batches end, as
  // none runs past the start of the next chunk.
  for (const std::vector<std::span<const Entity>>& chunk : Batches(model)) {
    for (const std::span<const Entity> batch : chunk) {
      const std::string methods = Lines(batch, [](const Entity& entity) {
        return Fill(kMethod, {{"name", entity.name.text}});
      });
      // A batch that begins with type number 411 goes to visitor/VisitMethods0411.cpp. Its
      // entities' headers are included because passing an entity to ReportDefault converts it to
      // its base QelEntity, which needs the complete class.
      out["visitor/VisitMethods" + NameOfBatch(batch) + ".cpp"] =
          Finish("entities",
                 Fill(kSource, {{"includes", Lines(batch, IncludeEntity)}, {"methods", methods}}));
    }
  }
}

}  // namespace qelgen
