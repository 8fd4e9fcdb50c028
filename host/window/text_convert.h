#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "protocol/sendable_keyword.h"

namespace varnook {

// The window's edge between the core's texts (UTF-8: the list, the engines' names, the
// captions) and Qt's. The core's texts are well formed; anything that is not would become
// U+FFFD.
QString qtText(std::string_view utf8);
std::string coreText(const QString& text);

// An unpaired surrogate in `keyword`, which no engine can be sent (UTF-8 cannot write one);
// nothing when there is none. Whether each engine can take the rest is the search's to decide.
std::optional<UnsendableCharacter> unpairedSurrogate(const QString& keyword);

}  // namespace varnook
