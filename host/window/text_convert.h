#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace varnook {

// The window's edge between code page 936 (the engines' and the list's texts) and Qt's Unicode.
// Bytes that are not code page 936 become U+FFFD; characters that code page 936 lacks become "?".
QString fromCp936(std::string_view text);
std::string toCp936(const QString& text);

}  // namespace varnook
