#pragma once

#include <QCollator>

#include "host/results/text_collation.h"

namespace varnook {

// The list's text order in the window: the system locale's collation, case-insensitive (texts
// that differ only in letter case compare equal), over the Unicode form of the code page 936
// texts.
class CollatorTextCollation : public TextCollation {
public:
    CollatorTextCollation();
    explicit CollatorTextCollation(const QLocale& locale);

    int compare(std::string_view a, std::string_view b) const override;
    // Converts and keys each text once, then sorts the keys.
    std::vector<std::uint32_t> ranks(const std::vector<std::string_view>& texts) const override;

private:
    QCollator m_collator;
};

}  // namespace varnook
