/*
 * Supplies every user-visible text of the window, each passed through Qt's translation lookup in
 * the context Window so that a loaded translation replaces the Chinese source text. Most functions
 * return one fixed text. The rest fill numbered placeholders with row numbers, counts, file names
 * or reasons, and a few choose between texts from their arguments. The support contact comes from
 * supportContact and is appended untranslated.
 */
#include "host/window/window_texts.h"

#include <QCoreApplication>
#include <QStringList>

#include <iterator>

#include "host/search/search_messages.h"

namespace varnook {
namespace {

// Every text of the window is looked up through Qt's translation system in the context
// "Window" (varnook_en.ts); the source texts are the specified Chinese ones.
struct Window {
    // Gives the empty struct a static tr() whose context is Window, so the free functions below
    // can translate without a QObject.
    Q_DECLARE_TR_FUNCTIONS(Window)
};

QString contact() {
    return QString::fromStdString(supportContact());
}

}  // namespace

QString mainWindowTitle() {
    return Window::tr("Brisma V1.0.1 【Lumeno版】");
}

QString emptyListStatus() {
    // The contact is appended outside tr(), so a translation never has to carry it.
    return Window::tr("楼主，里面没有任何数据，谢谢您的使用!欢迎QQ群交流:") + contact();
}

QString noSelectionStatus() {
    return Window::tr("没有选中任何结果，请先单击选中一行再双击。");
}

QString copiedStatus(int row) {
    return Window::tr("%1-下载地址已经复制到剪贴板！谢谢您的使用!").arg(row);
}

QString notOpenedStatus(int row) {
    return Window::tr("%1-这个地址不是网址，没有打开；地址已经复制到剪贴板。").arg(row);
}

QString controlCharacterStatus(int row) {
    return Window::tr("%1-这个地址含有控制字符，没有打开；去掉控制字符后的地址已经复制到剪贴板。")
        .arg(row);
}

QString unknownEngineMessage(const QString& typed) {
    return Window::tr("没有名为“%1”的引擎，请从列表中选择一个引擎。").arg(typed);
}

QString unsendableKeywordMessage(const UnsendableCharacter& character) {
    const QString number = QString::fromStdString(describeUnsendable(character));
    // Stray bytes and unprintable code points are given only by their description from
    // describeUnsendable. A printable code point is also shown itself, built as one UCS-4 unit,
    // which fromUcs4 turns into a surrogate pair when it lies above U+FFFF.
    if (character.strayByte || !QChar::isPrint(character.codePoint)) {
        return Window::tr("关键字含有无法发送的字符(%1)").arg(number);
    }
    const QString shown = QString::fromUcs4(&character.codePoint, 1);
    return Window::tr("关键字含有无法发送的字符“%1”(%2)").arg(shown, number);
}

QString pageFileErrorMessage(const QString& path, const QString& reason) {
    return Window::tr("无法写入文件 %1：%2").arg(path, reason);
}

QString informationText() {
    return QStringList{
        Window::tr("Brisma 作者: Lumeno 工作室 Ver 1.0"),
        Window::tr("QQ群: ") + contact(),
        Window::tr("验证: Brisma"),
        Window::tr("友情链接:Lumeno 论坛"),
        Window::tr("赞助获取更强大的版本!"),
    }
        .join(QStringLiteral("\r\n"));
}

QString allEnginesText() {
    return Window::tr("全部引擎");
}

QString chooserLabelText() {
    return Window::tr("引擎选择");
}

QString findButtonText() {
    return Window::tr("查找");
}

QString resultColumnCaption(const QString& caption) {
    // The host's column table (column_spec.cpp) holds them; marked here for lupdate.
    static const char* const kCaptions[] = {QT_TRANSLATE_NOOP("Window", "标题"),
                                            QT_TRANSLATE_NOOP("Window", "类型"),
                                            QT_TRANSLATE_NOOP("Window", "地址")};
    // Compares against the untranslated source text. A caption not in the table, such as an
    // unknown one or one already translated, is returned unchanged.
    for (const char* known : kCaptions) {
        if (caption == QString::fromUtf8(known)) {
            return Window::tr(known);
        }
    }
    return caption;
}

QString aboutTitle() {
    return Window::tr("关于 Varnook");
}

QString aboutVersionText() {
    return Window::tr("Varnook 1.0 版");
}

QString aboutNoticeText() {
    return Window::tr("Lumeno 工作室出品，仅供交流");
}

QString okButtonText() {
    return Window::tr("确定");
}

QString aboutMenuText() {
    return Window::tr("关于 Varnook(&A)...");
}

QString tallyText(const SearchTally& tally) {
    // The row count is widened to qulonglong for arg. Each chained arg fills the lowest
    // placeholder still left, so rows 12, finished 3, running 1 and failed 0 fill %1 to %4 in that
    // order.
    QString text = Window::tr("结果 %1 · 完成 %2 · 运行 %3 · 失败 %4")
                       .arg(static_cast<qulonglong>(tally.rows))
                       .arg(tally.finished)
                       .arg(tally.running)
                       .arg(tally.failed);
    // The skipped part is appended only when some engine was skipped, so a search with none shows
    // the four counts alone.
    if (tally.skipped > 0) {
        // Which character kept them from searching: the keyword may be fixed for them.
        text += Window::tr(" · 跳过 %1（%2）")
                    .arg(tally.skipped)
                    .arg(QString::fromStdString(tally.skippedCharacter));
    }
    return text;
}

QString engineStateText(EngineState state) {
    switch (state) {
        case EngineState::Running:
            return Window::tr("运行中");
        case EngineState::Done:
            return Window::tr("完成");
        case EngineState::Failed:
            return Window::tr("失败");
        case EngineState::Stopped:
            return Window::tr("已停止");
        case EngineState::LeftOut:
            return Window::tr("未载入");
        case EngineState::Skipped:
            return Window::tr("已跳过");
    }
    // Reached only for a value outside the listed states, which gets an empty text.
    return {};
}

QString secondsText(std::chrono::milliseconds time) {
    // Milliseconds are shown as seconds with two decimals: 1500 ms gives "1.50 s".
    return QStringLiteral("%1 s").arg(static_cast<double>(time.count()) / 1000.0, 0, 'f', 2);
}

QString engineTableHeader(int column) {
    static const char* const kHeaders[] = {
        QT_TRANSLATE_NOOP("Window", "引擎"), QT_TRANSLATE_NOOP("Window", "目标网站"),
        QT_TRANSLATE_NOOP("Window", "状态"), QT_TRANSLATE_NOOP("Window", "结果数"),
        QT_TRANSLATE_NOOP("Window", "用时"), QT_TRANSLATE_NOOP("Window", "详情")};
    // A column outside 0 to 5 gets an empty header instead of an out-of-bounds read.
    return column >= 0 && column < static_cast<int>(std::size(kHeaders))
               ? Window::tr(kHeaders[column])
               : QString();
}

QString engineTableTitle() {
    return Window::tr("各引擎状态");
}

QString engineTableMenuText() {
    return Window::tr("各引擎状态(&E)...");
}

QString stopMenuText() {
    return Window::tr("停止搜索(&S)");
}

QString timeLimitMenuText() {
    return Window::tr("每个引擎的时间限制(&T)...");
}

QString openRowMenuText() {
    return Window::tr("打开(&O)");
}

QString copyAddressMenuText() {
    return Window::tr("复制地址(&C)");
}

QString copyTitleMenuText() {
    return Window::tr("复制标题(&T)");
}

QString copyRowsMenuText() {
    return Window::tr("复制所选行(&R)");
}

QString mergeMenuText() {
    return Window::tr("合并相同地址(&M)");
}

QString clearRecentMenuText() {
    return Window::tr("清除搜索记录(&H)");
}

QString filterMenuText() {
    return Window::tr("筛选(&F)...");
}

QString engineColumnCaption() {
    return Window::tr("引擎");
}

QString filterLabelText() {
    return Window::tr("筛选(&L):");
}

QString filterPlaceholderText() {
    return Window::tr("标题或地址中含有的文字");
}

QString filterCloseText() {
    return Window::tr("关闭筛选 (Esc)");
}

QString shownRowsText(int shown, int total) {
    return Window::tr(" · 显示 %1/%2").arg(shown).arg(total);
}

QString reloadEnginesMenuText() {
    return Window::tr("重新载入引擎(&D)");
}

QString leftOutStatus(int count, const QString& firstFile, const QString& firstReason) {
    // When one engine is left out, the text names its file and reason. When several are, it gives
    // the count but still names only the first one's file and reason.
    if (count == 1) {
        return Window::tr("未载入引擎 %1：%2").arg(firstFile, firstReason);
    }
    // arg(count) fills %1 first, then the two-string arg fills %2 and %3.
    return Window::tr("未载入 %1 个引擎。%2：%3").arg(count).arg(firstFile, firstReason);
}

QString reloadedStatus(int engines) {
    return Window::tr("已重新载入引擎，共 %1 个。").arg(engines);
}

QString timeLimitQuestion() {
    return Window::tr("每个引擎最多运行多少秒？(0 表示不限)");
}

QString noTimeLimitText() {
    return Window::tr("不限");
}

}  // namespace varnook
