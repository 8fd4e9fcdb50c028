#pragma once

#include <QString>

#include <chrono>

#include "protocol/sendable_keyword.h"
#include "host/search/search_report.h"

namespace varnook {

// The main window's own texts (the coordinator's are in search_messages.h), each through Qt's
// translation system: the specified Chinese texts, or their translation.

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
// Status line when row `row`'s address holds control characters: not opened, copied without
// them.
QString controlCharacterStatus(int row);

// Message when the chooser's typed text names no engine.
QString unknownEngineMessage(const QString& typed);
// Message when Find refuses a keyword: "关键字含有无法发送的字符“😀”(U+1F600)"; a character
// that cannot be shown is named by its number alone.
QString unsendableKeywordMessage(const UnsendableCharacter& character);
// Message when a page-text file cannot be written; `path` is the file or its folder.
QString pageFileErrorMessage(const QString& path, const QString& reason);

// The five lines of the "?" box, joined by "\r\n".
QString informationText();

// The chooser's first entry, its label, and the Find button.
QString allEnginesText();
QString chooserLabelText();
QString findButtonText();
// The caption of a column of the host's column table ("标题", "地址") as the list shows it.
QString resultColumnCaption(const QString& caption);

// The About box: its caption, its two lines and its button.
QString aboutTitle();
QString aboutVersionText();
QString aboutNoticeText();
QString okButtonText();

// The context-menu entry for the About box.
QString aboutMenuText();

// The status line's engine field: "结果 120 · 完成 18 · 运行 2 · 失败 1".
QString tallyText(const SearchTally& tally);
// How an engine stands, in the per-engine table.
QString engineStateText(EngineState state);
// "1.25 s"
QString secondsText(std::chrono::milliseconds time);
// The per-engine table's column headers (EngineTableModel::Column) and its caption.
QString engineTableHeader(int column);
QString engineTableTitle();

// Context-menu entries: the per-engine table, Stop, the time limit, reloading the engines.
QString engineTableMenuText();
QString stopMenuText();
QString timeLimitMenuText();
// The list's row menu and its toggles.
QString openRowMenuText();
QString copyAddressMenuText();
QString copyTitleMenuText();
QString copyRowsMenuText();
QString mergeMenuText();
QString clearRecentMenuText();
QString filterMenuText();
// The engine column's caption.
QString engineColumnCaption();
// The filter bar: its label, the empty field's hint, the close button's tip.
QString filterLabelText();
QString filterPlaceholderText();
QString filterCloseText();
// The engine field's addition while not every row is shown: " · 显示 12/300".
QString shownRowsText(int shown, int total);

QString reloadEnginesMenuText();
// Status line when engines were left out: how many, the first one's file name and why
// ("Foo.toml", "line 3: unknown key 'urll' in [request]").
QString leftOutStatus(int count, const QString& firstFile, const QString& firstReason);
// Status line after the engines were reloaded and none was left out.
QString reloadedStatus(int engines);
// The time-limit box: its question, and the value that means no limit.
QString timeLimitQuestion();
QString noTimeLimitText();

}  // namespace varnook
