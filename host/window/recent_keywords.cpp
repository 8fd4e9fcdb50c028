#include "host/window/recent_keywords.h"

#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

#include "host/window/window_settings.h"

namespace varnook {

QStringList withRecentKeyword(QStringList recent, const QString& keyword, int limit) {
    recent.removeAll(keyword);
    recent.prepend(keyword);
    while (recent.size() > limit) {
        recent.removeLast();
    }
    return recent;
}

RecentKeywords::RecentKeywords(QLineEdit& field, WindowSettings& settings)
    : QObject(&field),
      m_settings(settings),
      m_model(new QStringListModel(settings.recentKeywords(), this)),
      m_completer(new QCompleter(m_model, this)) {
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    field.setCompleter(m_completer);
}

void RecentKeywords::remember(const QString& keyword) {
    if (keyword.isEmpty()) {
        return;
    }
    const QStringList recent =
        withRecentKeyword(m_model->stringList(), keyword, WindowSettings::kMaxRecentKeywords);
    m_model->setStringList(recent);
    m_settings.setRecentKeywords(recent);
}

void RecentKeywords::clear() {
    m_model->setStringList({});
    m_settings.setRecentKeywords({});
}

QStringList RecentKeywords::keywords() const {
    return m_model->stringList();
}

}  // namespace varnook
