#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

namespace varnook {

// What the list hands its view of a field. A page can make a title or an address megabytes
// long, and Qt measures and elides whatever a cell's text holds at every paint: the view gets
// the start of the field, no more than a cell or a tooltip can show. The actions that use the
// whole field (copy, open) read the list itself.

// The most UTF-16 units the view is given of one field.
inline constexpr qsizetype kShownCharacters = 1000;

// `text` cut to at most kShownCharacters units; a surrogate pair at the cut goes whole or not
// at all.
QStringView shownPart(QStringView text);

// The shown part of a UTF-8 field, converted without reading the rest of it.
QString shownText(std::string_view utf8);

}  // namespace varnook
