#pragma once

#include <QString>
#include <QStringView>

namespace varnook {

// C0 controls (U+0000 to U+001F, the line feed and ESC among them), DEL and the C1 controls
// (U+0080 to U+009F). No link holds one, and handed to a desktop handler, a terminal or a
// paste they can make it do something else, so a result address holding one is not opened.

bool holdsControlCharacter(QStringView text);

// `text` with every control character taken out.
QString withoutControlCharacters(QStringView text);

}  // namespace varnook
