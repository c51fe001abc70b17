#include <QelKOVIX/inverse/EXPRESS_CLASSES_KOVIX_Utility.h>

#include <stdexcept>

namespace STEP_KOVIX {

// Registers first, so that the displaced utility finds the registration gone and leaves it alone.
EXPRESS_CLASSES_KOVIX_Utility::EXPRESS_CLASSES_KOVIX_Utility() {
  delete RegisterImplementation(this);
}

EXPRESS_CLASSES_KOVIX_Utility::EXPRESS_CLASSES_KOVIX_Utility(
    const EXPRESS_CLASSES_KOVIX_Utility& other) = default;

EXPRESS_CLASSES_KOVIX_Utility& EXPRESS_CLASSES_KOVIX_Utility::operator=(
    const EXPRESS_CLASSES_KOVIX_Utility& other) = default;

EXPRESS_CLASSES_KOVIX_Utility::~EXPRESS_CLASSES_KOVIX_Utility() {
  try {
    WithdrawImplementation(this);
  } catch (std::runtime_error& error) {
    static_cast<void>(error.what());  // A destructor has nobody to tell.
  }
}

}  // namespace STEP_KOVIX
