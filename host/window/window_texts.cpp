#include "host/window/window_texts.h"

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

QString unknownEngineMessage(const QString& typed) {
    return QStringLiteral("没有名为“%1”的引擎，请从列表中选择一个引擎。").arg(typed);
}

QString indexFileErrorMessage(const QString& path, const QString& reason) {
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

}  // namespace varnook
