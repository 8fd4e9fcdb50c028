#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "host/search/sendable_keyword.h"

namespace varnook {

// The window's edge between code page 936 (the engines' and the list's texts) and Qt's Unicode.
// Bytes that are not code page 936 become U+FFFD; characters that code page 936 lacks become "?".
QString fromCp936(std::string_view text);
std::string toCp936(const QString& text);

// The first character of `keyword` that toCp936 would not carry unchanged (see
// firstUnsendableCharacter), an unpaired surrogate included; nothing when all of it converts.
std::optional<UnsendableCharacter> unsendableKeywordCharacter(const QString& keyword);

}  // namespace varnook
