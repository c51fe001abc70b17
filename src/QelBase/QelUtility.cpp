#include <QelBase/QelUtility.h>

#include <atomic>
#include <stdexcept>

namespace QEL_BASE {
namespace {

constinit std::atomic<QelUtility*> registered = nullptr;

}  // namespace

QelUtility::~QelUtility() {
  QelUtility* self = this;
  registered.compare_exchange_strong(self, nullptr);
}

QelUtility* QelUtility::GetInstance(bool required) {
  QelUtility* utility = registered.load();
  if (utility == nullptr && required) throw std::runtime_error("no utility is registered");
  return utility;
}

QelUtility* QelUtility::RegisterImplementation(QelUtility* utility) {
  return registered.exchange(utility);
}

}  // namespace QEL_BASE
