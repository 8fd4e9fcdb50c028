#include "host/translation/program_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

#include "host/text/ui_text.h"

namespace varnook {

ProgramTranslations::ProgramTranslations(UiLanguage language) : m_language(language) {
    if (language == UiLanguage::English) {
        // Compiled from varnook_en.ts into the program's resources at build time.
        m_ownLoaded = m_own.load(QStringLiteral(":/i18n/varnook_en.qm"));
    }
    if (m_ownLoaded) {
        setUiTextTranslator([this](const char* context, const char* source) {
            return m_own.translate(context, source).toStdString();
        });
    }
}

ProgramTranslations::~ProgramTranslations() {
    if (m_ownLoaded) {
        setUiTextTranslator({});
    }
    if (m_installed && QCoreApplication::instance() != nullptr) {
        QCoreApplication::removeTranslator(&m_qt);
        QCoreApplication::removeTranslator(&m_own);
    }
}

void ProgramTranslations::installInto(QCoreApplication& application) {
    if (m_installed) {
        return;
    }
    // Read only here: the command line needs no Qt texts, and a window reads the file after
    // its start-up has blocked the stop signals.
    if (m_language == UiLanguage::Chinese) {
        m_qtLoaded =
            m_qt.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    if (m_qtLoaded) {
        application.installTranslator(&m_qt);
    }
    if (m_ownLoaded) {
        application.installTranslator(&m_own);
    }
    m_installed = true;
}

}  // namespace varnook
