#pragma once

// Select classes of a host's own, for the tests of selects and of nesting.
#include <QelBase/QelBase.h>

#include <memory>
#include <typeinfo>

namespace QEL_BASE {

/// How a host's select class names itself in its record: as its own, or, against the advice of the
/// header, as one of ours.
enum class Claim { Own, Ours };

/// How its copier copies: directly, through a temporary on the stack, after a probe copy on the
/// heap that it drops, or from a select that it builds itself.
enum class Copier { Direct, ThroughATemporary, AfterAProbe, FromItsOwnSelect };

/// A host's select class with an aggregate of its own, whose copier counts its calls.
template <Copier kCopier, Claim kClaim = Claim::Own>
class HostSelect : public QelSelect {
 public:
  HostSelect() : QelSelect(&kClass) {}
  HostSelect(const HostSelect& other) : HostSelect() { *this = other; }
  HostSelect& operator=(const HostSelect& other) = default;
  ~HostSelect() override = default;

  QelAggregation tags;
  static inline long calls = 0;

 private:
  static std::unique_ptr<QelAttribute> Copy(const QelAttribute& source) {
    ++calls;
    const auto& host = static_cast<const HostSelect&>(source);
    if constexpr (kCopier == Copier::ThroughATemporary) {
      const HostSelect temporary(host);
      return std::make_unique<HostSelect>(temporary);
    } else if constexpr (kCopier == Copier::AfterAProbe) {
      { const auto probe = std::make_unique<HostSelect>(host); }
      return std::make_unique<HostSelect>(host);
    } else if constexpr (kCopier == Copier::FromItsOwnSelect) {
      QelSelect own;
      for (QelAttribute* element : *const_cast<HostSelect&>(host).GetQelAggregation()) {
        own.AddValue(new QelLink(element->GetQelLink()));
      }
      auto copy = std::make_unique<HostSelect>();
      static_cast<QelSelect&>(*copy) = own;
      copy->tags = host.tags;
      return copy;
    } else {
      return std::make_unique<HostSelect>(host);
    }
  }

  static const QelSelectClass kClass;
};

template <Copier kCopier, Claim kClaim>
const QelSelectClass HostSelect<kCopier, kClaim>::kClass{
    &Copy, {}, kClaim == Claim::Ours ? &typeid(HostSelect) : nullptr};

}  // namespace QEL_BASE
