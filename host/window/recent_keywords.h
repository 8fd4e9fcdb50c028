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
// user's settings across starts. Return in the open list of completions asks for the search at
// once (keywordAccepted), with the entry highlighted there if any: the list would otherwise take
// the key for itself and leave the user a second Return to press.
class RecentKeywords : public QObject {
    Q_OBJECT
public:
    // Completes `field` from the keywords `settings` holds; `settings` must outlive this.
    RecentKeywords(QLineEdit& field, WindowSettings& settings);

    void remember(const QString& keyword);
    void clear();
    QCompleter* completer() const { return m_completer; }
    QStringList keywords() const;

signals:
    // Return or Enter in the open list: the field holds the keyword to search for.
    void keywordAccepted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit& m_field;
    WindowSettings& m_settings;
    QStringListModel* m_model;  // owned by this
    QCompleter* m_completer;    // owned by this
};

}  // namespace varnook
