#include <QelBase/QelObjectAdmin.h>
#include <QelBase/QelRuntimeRegistry.h>
#include <QelBase/QelSimpleHolders.h>
#include <QelKOVIX/frame/internal/SchemaName.h>
#include <QelKOVIX/inverse/EXPRESS_CLASSES_KOVIX_Utility.h>
#include <QelKOVIX/inverse/internal/ResolutionSteps.h>

namespace STEP_KOVIX {
namespace {

using QEL_BASE::QelAbstractObjectAdmin;
using QEL_BASE::QelAggregation;
using QEL_BASE::QelAttribute;
using QEL_BASE::QelEntity;

bool IsUnset(QelAttribute& holder) { return holder.IsNotProvided() || holder.IsOmitted(); }

// Follows one forward attribute of one referring instance.
struct SectionResolver {
  void Resolve() const {
    QelAttribute* holder = source.GetMember(section.position);
    if (IsUnset(*holder)) return;
    if (section.kind == ForwardKind::Single) {
      ResolveNumber(holder->GetQelLink());
    } else {
      ResolveElements(static_cast<QelAggregation&>(*holder));
    }
  }

  void ResolveElements(QelAggregation& aggregate) const {
    for (QelAttribute* element : *aggregate.GetQelElements()) {
      if (element == nullptr) continue;
      const int number = element->GetQelLink();
      // A grid of surface patches is a list of lists. Only what is no link pays for the cast.
      if (auto* row = number == 0 ? dynamic_cast<QelAggregation*>(element) : nullptr) {
        if (!IsUnset(*row)) ResolveElements(*row);
      } else {
        ResolveNumber(number);
      }
    }
  }

  void ResolveNumber(int number) const {
    QelEntity* target = admin.GetEntityByNumber(number);
    for (const ChainEntry inverseOf : section.chain) {
      if (QelAggregation* inverse = inverseOf(target)) {
        inverse->AddValue(new QEL_BASE::QelLink(source.GetEntityNumber()));
        return;
      }
    }
  }

  QelAbstractObjectAdmin& admin;
  QelEntity& source;
  const ForwardSection& section;
};

void RunStep(const ResolutionStep& step, QelAbstractObjectAdmin& admin) {
  const unsigned int adminId = admin.GetAdminId();
  const QEL_BASE::QelEntityRuntimeType* type =
      QEL_BASE::QelRuntimeRegistry::GetInstance()->GetEntityRuntimeType(step.sourceType,
                                                                        kSchemaName);
  const auto* sources = type != nullptr ? type->GetInstanceList(adminId) : nullptr;
  if (sources == nullptr) return;

  // By index: a host's own admin may create instances on demand, and the list then grows.
  // NOLINTNEXTLINE(modernize-loop-convert)
  for (std::size_t index = 0; index < sources->size(); ++index) {
    QelEntity* source = (*sources)[index];
    // The positions hold for exactly this type, whatever such an admin has listed.
    if (source == nullptr || source->FindRuntimeType() != type) continue;
    for (const ForwardSection& section : step.sections) {
      SectionResolver{admin, *source, section}.Resolve();
    }
  }
}

}  // namespace

void EXPRESS_CLASSES_KOVIX_Utility::ResolveInverseRelations(QelAbstractObjectAdmin* admin) {
  if (admin == nullptr) return;
  for (const ResolutionStep& step : ResolutionSteps()) RunStep(step, *admin);
}

}  // namespace STEP_KOVIX
