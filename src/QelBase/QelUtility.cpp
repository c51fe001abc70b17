/*
 * Keeps the process's one registered utility in an atomic pointer, which does not own it and which
 * lookup, replacement and withdrawal each reach in one atomic step.
 */
#include <QelBase/QelUtility.h>

#include <atomic>
#include <stdexcept>

namespace QEL_BASE {
namespace {

constinit std::atomic<QelUtility*> registered = nullptr;

// Clears the pointer only while it still equals `utility`: once B has displaced A, destroying A
// leaves B registered.
void Withdraw(QelUtility* utility) { registered.compare_exchange_strong(utility, nullptr); }

}  // namespace

QelUtility::~QelUtility() { Withdraw(this); }

QelUtility* QelUtility::GetInstance(bool required) {
  QelUtility* utility = registered.load();
  if (utility == nullptr && required) throw std::runtime_error("no utility is registered");
  return utility;
}

QelUtility* QelUtility::RegisterImplementation(QelUtility* utility) {
  return registered.exchange(utility);
}

void QelUtility::WithdrawImplementation(QelUtility* utility) { Withdraw(utility); }

}  // namespace QEL_BASE
