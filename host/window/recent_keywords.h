#pragma once

#include <QObject>
#include <QStringList>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace varnook {

class WindowSettings;

// `recent` with `keyword` moved (or added) to the front, without repeats, at most `limit` long.
QStringList withRecentKeyword(QStringList recent, const QString& keyword, int limit);

// The keywords searched last, offered as completions in the keyword field and kept in the
// user's settings across starts.
class RecentKeywords : public QObject {
    Q_OBJECT
public:
    // Completes `field` from the keywords `settings` holds; `settings` must outlive this.
    RecentKeywords(QLineEdit& field, WindowSettings& settings);

    void remember(const QString& keyword);
    void clear();
    QCompleter* completer() const { return m_completer; }
    QStringList keywords() const;

private:
    WindowSettings& m_settings;
    QStringListModel* m_model;  // owned by this
    QCompleter* m_completer;    // owned by this
};

}  // namespace varnook
