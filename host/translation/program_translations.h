#pragma once

#include <QTranslator>

#include "host/text/ui_language.h"

class QCoreApplication;

namespace varnook {

// The program's translations for one language, loaded at start: Varnook's own (compiled from
// varnook_en.ts into the program) and Qt's (the system's qtbase_*.qm, for the standard buttons
// and dialogs: "确定" in the Chinese window, "OK" in the English one). While it lives, the
// Qt-free core's uiText() looks its texts up here; a window also adds both translators to its
// application, so that every tr() of the window and of Qt finds them.
//
// The core's hook is the process's one translator, so at most one of these lives at a time.
class ProgramTranslations {
public:
    explicit ProgramTranslations(UiLanguage language);
    ~ProgramTranslations();
    ProgramTranslations(const ProgramTranslations&) = delete;
    ProgramTranslations& operator=(const ProgramTranslations&) = delete;

    // Reads Qt's translation and adds it and the program's own to the running application;
    // they come out again with this object.
    void installInto(QCoreApplication& application);

    UiLanguage language() const { return m_language; }
    // Whether installInto found Qt's own translation for the language (qt6-translations-l10n);
    // English needs none, Qt's texts being English.
    bool hasQtTranslation() const { return m_qtLoaded; }

private:
    UiLanguage m_language;
    QTranslator m_own;  // nothing for Chinese: the source texts are the Chinese ones
    QTranslator m_qt;
    bool m_ownLoaded = false;
    bool m_qtLoaded = false;
    bool m_installed = false;
};

}  // namespace varnook
