/*
 * Gives the tests a matcher for the message of an exception and short ways to an entity or its
 * runtime record, by type name in STEP_KOVIX.
 */
#pragma once

#include <QelBase/QelBase.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace QEL_BASE {

/// Matches a call that throws, with `text` in its message.
inline auto FailsWith(const std::string& text) {
  return testing::ThrowsMessage<std::exception>(testing::HasSubstr(text));
}

template <class Entity = QelEntity>
Entity& Create(QelObjectAdmin& admin, const std::string& type, int number) {
  // A type that is not an Entity makes the cast throw.
  return dynamic_cast<Entity&>(*admin.CreateEntity(type, "STEP_KOVIX", number));
}

inline QelEntityRuntimeType* RecordOf(const std::string& type) {
  return QelRuntimeRegistry::GetInstance()->GetEntityRuntimeType(type, "STEP_KOVIX");
}

}  // namespace QEL_BASE
