#include "host/window/recent_keywords.h"

namespace varnook {

QStringList withRecentKeyword(QStringList recent, const QString& keyword, int limit) {
    recent.removeAll(keyword);
    recent.prepend(keyword);
    while (recent.size() > limit) {
        recent.removeLast();
    }
    return recent;
}

}  // namespace varnook
