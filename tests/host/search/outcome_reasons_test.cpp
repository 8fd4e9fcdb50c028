#include "host/search/outcome_reasons.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/search/search_messages.h"
#include "host/text/ui_text.h"

namespace varnook {
namespace {

// The reasons come in one English form, and are read in the user's language (here the source
// texts, as under C): a known one translated whole, a figure carried over, a joined reason piece
// by piece, and what the table does not know quoted as it came.
TEST(OutcomeReasons, KnownReasonsAreTranslatedOthersStay) {
    const struct {
        const char* reason;
        const char* text;
    } cases[] = {
        {"host name not resolved", "无法解析主机名"},
        {"connection refused", "连接被拒绝"},
        {"time limit reached", "已到时限"},
        {"the transfer took over 120 s", "传输超过 120 s"},
        {"runner killed by signal 11 (SIGSEGV)", "运行进程被信号 11 (SIGSEGV) 终止"},
        {"runner killed by signal 9 (SIGKILL); stream: rows beyond the cap of 1 KiB",
         "运行进程被信号 9 (SIGKILL) 终止；数据流有误：结果超出上限 1 KiB"},
        {"Couldn't resolve proxy name", "Couldn't resolve proxy name"},
        {"connection refused by the moon", "connection refused by the moon"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(reasonText(c.reason), c.text);
    }
}

TEST(OutcomeReasons, OnlyAnUnresolvedHostHintsAtTheNetwork) {
    EXPECT_EQ(reasonHint("host name not resolved"), "（网络不通？）");
    EXPECT_EQ(reasonHint("connection refused"), "");
    EXPECT_EQ(reasonHint("Could not resolve host: x"), "");
}

// The end of a search with failures names their count and their commonest reason, with its
// hint; the English reads the count right for one engine.
TEST(OutcomeReasons, FailedCompletionNamesTheCountAndTheReason) {
    EXPECT_EQ(failedCompletionMessage(21, "host name not resolved"),
              "21 个引擎失败：无法解析主机名（网络不通？）");
    EXPECT_EQ(failedCompletionMessage(1, "connection refused"), "1 个引擎失败：连接被拒绝");

    const std::map<std::string, std::string> english = {
        {"%1 个引擎失败：%2", "%1 engines failed: %2"},
        {"1 个引擎失败：%1", "1 engine failed: %1"},
        {"无法解析主机名", "host name not resolved"},
        {"（网络不通？）", " (no network?)"},
    };
    setUiTextTranslator([&](const char*, const char* source) {
        const auto found = english.find(source);
        return found == english.end() ? std::string() : found->second;
    });
    EXPECT_EQ(failedCompletionMessage(3, "host name not resolved"),
              "3 engines failed: host name not resolved (no network?)");
    EXPECT_EQ(failedCompletionMessage(1, "host name not resolved"),
              "1 engine failed: host name not resolved (no network?)");
    setUiTextTranslator({});
}

}  // namespace
}  // namespace varnook
