#include <QelKOVIX/frame/EXPRESS_CLASSES_KOVIX_Factory.h>

namespace STEP_KOVIX {

constinit bool EXPRESS_CLASSES_KOVIX_Factory::isInstanceCreated = false;

// Needs no lock: the first call is made by the loader, and later ones only read.
EXPRESS_CLASSES_KOVIX_Factory* EXPRESS_CLASSES_KOVIX_Factory::GetInstance() {
  if (!isInstanceCreated) {
    instance = new EXPRESS_CLASSES_KOVIX_Factory;
    isInstanceCreated = true;
  }
  return instance;
}

EXPRESS_CLASSES_KOVIX_Factory::EXPRESS_CLASSES_KOVIX_Factory() { Init(); }

EXPRESS_CLASSES_KOVIX_Factory::EXPRESS_CLASSES_KOVIX_Factory(
    const EXPRESS_CLASSES_KOVIX_Factory& other) = default;

EXPRESS_CLASSES_KOVIX_Factory& EXPRESS_CLASSES_KOVIX_Factory::operator=(
    const EXPRESS_CLASSES_KOVIX_Factory& other) = default;

EXPRESS_CLASSES_KOVIX_Factory::~EXPRESS_CLASSES_KOVIX_Factory() = default;

void EXPRESS_CLASSES_KOVIX_Factory::Init() {
  Init0();
  Init1();
  Init2();
  Init3();
}

}  // namespace STEP_KOVIX
