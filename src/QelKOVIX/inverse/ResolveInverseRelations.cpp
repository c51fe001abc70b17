#include <QelBase/QelObjectAdmin.h>
#include <QelBase/QelRuntimeRegistry.h>
#include <QelBase/QelSimpleHolders.h>
#include <QelKOVIX/frame/internal/SchemaName.h>
#include <QelKOVIX/inverse/EXPRESS_CLASSES_KOVIX_Utility.h>
#include <QelKOVIX/inverse/internal/ResolutionSteps.h>

#include <cstddef>
#include <vector>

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

  // A grid of surface patches is a list of lists, and a file may nest lists without bound: the rows
  // that are open wait on a stack of their own, not on the call stack.
  void ResolveElements(QelAggregation& aggregate) const {
    struct Place {
      const std::vector<QelAttribute*>* elements;
      std::size_t next;
    };
    std::vector<Place> openRows;
    Place place{aggregate.GetQelElements(), 0};
    if (place.elements == nullptr) return;
    for (;;) {
      if (place.next == place.elements->size()) {
        if (openRows.empty()) return;
        place = openRows.back();
        openRows.pop_back();
        continue;
      }
      QelAttribute* element = (*place.elements)[place.next++];
      if (element == nullptr) continue;
      const int number = element->GetQelLink();
      // Only what is no link pays for the cast.
      if (auto* row = number == 0 ? dynamic_cast<QelAggregation*>(element) : nullptr) {
        const std::vector<QelAttribute*>* elements =
            IsUnset(*row) ? nullptr : row->GetQelElements();
        if (elements == nullptr) continue;
        openRows.push_back(place);
        place = {elements, 0};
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
