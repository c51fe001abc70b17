#pragma once

#include <QelBase/QelAttribute.h>

#include <string>

namespace QEL_BASE {

/// A holder's value as a message shows it: as its `ToString` writes it where that is ours, which is
/// one line and one-to-one, and escaped as by `Escape` where it is a host's. A text of ours that
/// holds a control character, which only a host's element in it writes, is escaped too.
std::string ShowValue(QelAttribute& value);

/// What a holder takes, as a refusal names it: "a real", "an aggregate", "the select
/// STEP_KOVIX::TRIMMING_SELECT", "the enumeration STEP_KOVIX::SI_PREFIX", "the literal of a
/// select", or a host's holder by its class, "the holder host::Colour".
std::string DescribeHolder(const QelAttribute& holder);

/// Whether the holder takes its values through `SetQelEnumeration`: an enumeration, the literal
/// of a select, a boolean or a logical.
bool TakesLiterals(const QelAttribute& holder);

/// Whether the holder is the literal that a select holds, of a class of `QelSelect.cpp`.
bool IsLiteralOfSelect(const QelAttribute& holder);

/// Throws std::invalid_argument: the holder, as `DescribeHolder` names it, "cannot take" `what`,
/// in which the caller has shown any text or value. A select whose class lists its types ends the
/// message with them, escaped.
[[noreturn]] void RefuseValue(const QelAttribute& holder, const std::string& what);

}  // namespace QEL_BASE
