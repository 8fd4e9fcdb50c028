#include "host/window/window_texts.h"

#include <iterator>

#include <QStringList>

#include "host/search/search_messages.h"

namespace varnook {

QString supportContact() {
    return QString::fromUtf8(kSupportContact);
}

QString mainWindowTitle() {
    return QStringLiteral("Brisma V1.0.1 【Lumeno版】");
}

QString emptyListStatus() {
    return QStringLiteral("楼主，里面没有任何数据，谢谢您的使用!欢迎QQ群交流:") + supportContact();
}

QString noSelectionStatus() {
    return QStringLiteral("没有选中任何结果，请先单击选中一行再双击。");
}

QString copiedStatus(int row) {
    return QStringLiteral("%1-下载地址已经复制到剪贴板！谢谢您的使用!").arg(row);
}

QString notOpenedStatus(int row) {
    return QStringLiteral("%1-这个地址不是网址，没有打开；地址已经复制到剪贴板。").arg(row);
}

QString controlCharacterStatus(int row) {
    return QStringLiteral(
               "%1-这个地址含有控制字符，没有打开；去掉控制字符后的地址已经复制到剪贴板。")
        .arg(row);
}

QString unknownEngineMessage(const QString& typed) {
    return QStringLiteral("没有名为“%1”的引擎，请从列表中选择一个引擎。").arg(typed);
}

QString unsendableKeywordMessage(const UnsendableCharacter& character) {
    const QString number = QString::fromStdString(describeUnsendable(character));
    if (character.strayByte || !QChar::isPrint(character.codePoint)) {
        return QStringLiteral("关键字含有无法发送的字符(%1)").arg(number);
    }
    const QString shown = QString::fromUcs4(&character.codePoint, 1);
    return QStringLiteral("关键字含有无法发送的字符“%1”(%2)").arg(shown, number);
}

QString pageFileErrorMessage(const QString& path, const QString& reason) {
    return QStringLiteral("无法写入文件 %1：%2").arg(path, reason);
}

QString informationText() {
    return QStringList{
        QStringLiteral("Brisma 作者: Lumeno 工作室 Ver 1.0"),
        QStringLiteral("QQ群: ") + supportContact(),
        QStringLiteral("验证: Brisma"),
        QStringLiteral("友情链接:Lumeno 论坛"),
        QStringLiteral("赞助获取更强大的版本!"),
    }
        .join(QStringLiteral("\r\n"));
}

QString aboutMenuText() {
    return QStringLiteral("关于 Varnook(&A)...");
}

QString tallyText(const SearchTally& tally) {
    return QStringLiteral("结果 %1 · 完成 %2 · 运行 %3 · 失败 %4")
        .arg(static_cast<qulonglong>(tally.rows))
        .arg(tally.finished)
        .arg(tally.running)
        .arg(tally.failed);
}

QString engineStateText(EngineState state) {
    switch (state) {
        case EngineState::Running:
            return QStringLiteral("运行中");
        case EngineState::Done:
            return QStringLiteral("完成");
        case EngineState::Failed:
            return QStringLiteral("失败");
        case EngineState::Stopped:
            return QStringLiteral("已停止");
        case EngineState::LeftOut:
            return QStringLiteral("未载入");
    }
    return {};
}

QString secondsText(std::chrono::milliseconds time) {
    return QStringLiteral("%1 s").arg(static_cast<double>(time.count()) / 1000.0, 0, 'f', 2);
}

QString engineTableHeader(int column) {
    static const char* const kHeaders[] = {"引擎", "目标网站", "状态", "结果数", "用时", "详情"};
    return column >= 0 && column < static_cast<int>(std::size(kHeaders))
               ? QString::fromUtf8(kHeaders[column])
               : QString();
}

QString engineTableTitle() {
    return QStringLiteral("各引擎状态");
}

QString engineTableMenuText() {
    return QStringLiteral("各引擎状态(&E)...");
}

QString stopMenuText() {
    return QStringLiteral("停止搜索(&S)");
}

QString timeLimitMenuText() {
    return QStringLiteral("每个引擎的时间限制(&T)...");
}

QString openRowMenuText() {
    return QStringLiteral("打开(&O)");
}

QString copyAddressMenuText() {
    return QStringLiteral("复制地址(&C)");
}

QString copyTitleMenuText() {
    return QStringLiteral("复制标题(&T)");
}

QString copyRowsMenuText() {
    return QStringLiteral("复制所选行(&R)");
}

QString mergeMenuText() {
    return QStringLiteral("合并相同地址(&M)");
}

QString clearRecentMenuText() {
    return QStringLiteral("清除搜索记录(&H)");
}

QString filterMenuText() {
    return QStringLiteral("筛选(&F)...");
}

QString engineColumnCaption() {
    return QStringLiteral("引擎");
}

QString filterLabelText() {
    return QStringLiteral("筛选(&L):");
}

QString filterPlaceholderText() {
    return QStringLiteral("标题或地址中含有的文字");
}

QString filterCloseText() {
    return QStringLiteral("关闭筛选 (Esc)");
}

QString shownRowsText(int shown, int total) {
    return QStringLiteral(" · 显示 %1/%2").arg(shown).arg(total);
}

QString reloadEnginesMenuText() {
    return QStringLiteral("重新载入引擎(&D)");
}

QString leftOutStatus(int count, const QString& firstFile, const QString& firstReason) {
    if (count == 1) {
        return QStringLiteral("未载入引擎 %1：%2").arg(firstFile, firstReason);
    }
    return QStringLiteral("未载入 %1 个引擎。%2：%3").arg(count).arg(firstFile, firstReason);
}

QString reloadedStatus(int engines) {
    return QStringLiteral("已重新载入引擎，共 %1 个。").arg(engines);
}

QString timeLimitQuestion() {
    return QStringLiteral("每个引擎最多运行多少秒？(0 表示不限)");
}

QString noTimeLimitText() {
    return QStringLiteral("不限");
}

}  // namespace varnook
