// This program defines two functions of the base runtime itself, and the library calls these.
#include <QelKOVIX/inverse/EXPRESS_CLASSES_KOVIX_Utility.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// State shared by the two replaced functions and the tests: the utility now registered, the call
// that is to throw, and the calls so far.
QEL_BASE::QelUtility* registered = nullptr;
std::string failingCall;
std::vector<std::string> calls;

void Call(const std::string& name) {
  // Recorded before the throw, so a failing call is listed too.
  calls.push_back(name);
  if (name == failingCall) throw std::range_error(name);
}

std::vector<std::string> CallsOfADestructorWhen(const std::string& failing) {
  registered = nullptr;
  // The constructor registers, so it must run with no failure set; its calls are then cleared to
  // leave the destructor's alone.
  failingCall.clear();
  auto utility = std::make_unique<STEP_KOVIX::EXPRESS_CLASSES_KOVIX_Utility>();
  calls.clear();
  failingCall = failing;
  utility.reset();
  return calls;
}

TEST(UtilityError, TheDestructorDropsARuntimeError) {
  EXPECT_THAT(CallsOfADestructorWhen("withdraw"), testing::ElementsAre("withdraw"));
  EXPECT_THAT(CallsOfADestructorWhen(""), testing::ElementsAre("withdraw"));
  // Speaks for the second utility only, as the helper resets the pointer at its start.
  EXPECT_EQ(registered, nullptr);
}

TEST(UtilityError, TheConstructorLetsItPass) {
  failingCall = "register";
  EXPECT_THROW(STEP_KOVIX::EXPRESS_CLASSES_KOVIX_Utility(), std::range_error);
}

}  // namespace

QEL_BASE::QelUtility* QEL_BASE::QelUtility::RegisterImplementation(QelUtility* utility) {
  Call("register");
  return std::exchange(registered, utility);
}

// Throws, if told to, before the pointer is touched.
void QEL_BASE::QelUtility::WithdrawImplementation(QelUtility* utility) {
  Call("withdraw");
  if (registered == utility) registered = nullptr;
}
