/*
 * Keeps recent keywords in one QStringListModel that feeds the field's popup completer and is
 * written back to WindowSettings on every change. The constructor seeds the model from the
 * settings and installs an event filter on the popup. That filter turns Return or Enter in the
 * open popup into keywordAccepted, after copying the highlighted entry into the field.
 */
#include "host/window/recent_keywords.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

#include "host/window/window_settings.h"

namespace varnook {

// Example: recent {a, b, c}, keyword b and limit 2 give {b, a}. b is removed and put first, then c
// is dropped from the end. A limit of 0 gives an empty list, since the loop drops even the new
// keyword.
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
      m_field(field),
      m_settings(settings),
      m_model(new QStringListModel(settings.recentKeywords(), this)),
      m_completer(new QCompleter(m_model, this)) {
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    field.setCompleter(m_completer);
    // Filters installed later run first: this one sees the popup's keys before the completer.
    m_completer->popup()->installEventFilter(this);
}

bool RecentKeywords::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the popup are handled here; everything else goes on to the default
    // filter.
    if (watched != m_completer->popup() || event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // KeypadModifier is masked out so that Enter on the numeric keypad counts; any other modifier,
    // such as Shift, leaves the key to the completer.
    const bool accept = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!accept) {
        return QObject::eventFilter(watched, event);
    }
    const QModelIndex highlighted = m_completer->popup()->currentIndex();
    // With no highlighted entry, the field keeps what the user typed.
    if (highlighted.isValid()) {
        m_field.setText(highlighted.data(m_completer->completionRole()).toString());
    }
    m_completer->popup()->hide();
    emit keywordAccepted();
    // Returning true stops the popup and the completer from seeing the key, so it is not handled a
    // second time.
    return true;
}

void RecentKeywords::remember(const QString& keyword) {
    if (keyword.isEmpty()) {
        return;
    }
    const QStringList recent =
        withRecentKeyword(m_model->stringList(), keyword, WindowSettings::kMaxRecentKeywords);
    m_model->setStringList(recent);
    // Model and settings get the same list, so the next start offers what the popup shows now.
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
