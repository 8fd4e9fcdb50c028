#pragma once

#include <QFont>
#include <QStringList>

namespace varnook {

// The font of the window and the About box: "宋体" at 9 points where it is installed, else the
// first CJK font found of a short list of common ones (WenQuanYi Micro Hei, Noto Sans CJK SC,
// ...), else the application font at 9 points.
QFont dialogFont();

// The family dialogFont() picks from `installed` (exposed for tests).
QString dialogFontFamily(const QStringList& installed);

}  // namespace varnook
