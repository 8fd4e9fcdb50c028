#pragma once

#include <QString>

namespace varnook {

// The main window's own texts (the coordinator's are in search_messages.h).

// The support group named wherever the program asks users to get in touch.
QString supportContact();

// "Brisma V1.0.1 【Lumeno版】"
QString mainWindowTitle();

// Status line: a double-click on an empty list.
QString emptyListStatus();
// Status line: a double-click while rows exist but none is selected.
QString noSelectionStatus();
// Status line after opening row `row`'s address: "<row>-下载地址已经复制到剪贴板！谢谢您的使用!"
QString copiedStatus(int row);
// Status line when row `row`'s address was copied but is not a web address and was not opened.
QString notOpenedStatus(int row);

// Message when the chooser's typed text names no engine.
QString unknownEngineMessage(const QString& typed);
// Message when index.html cannot be written.
QString indexFileErrorMessage(const QString& path, const QString& reason);

// The five lines of the "?" box, joined by "\r\n".
QString informationText();

// The context-menu entry for the About box.
QString aboutMenuText();

}  // namespace varnook
