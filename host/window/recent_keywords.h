#pragma once

#include <QStringList>

namespace varnook {

// `recent` with `keyword` moved (or added) to the front, without repeats, at most `limit` long.
QStringList withRecentKeyword(QStringList recent, const QString& keyword, int limit);

}  // namespace varnook
