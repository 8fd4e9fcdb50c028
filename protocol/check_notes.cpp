/*
 * Turns a PageCheckReport into Check notes and reads such notes back: checkNotes writes one text
 * for each field the report holds, each opening with one of the prefixes below, and readCheckNotes
 * matches a note's text against the same prefixes, so the two agree only while both use these
 * constants. Numbers are written with std::to_string and read back with std::from_chars.
 */
#include "protocol/check_notes.h"

#include <charconv>
#include <string_view>

namespace varnook {
namespace {

// Each valued prefix ends in a space, so a bare "status" with nothing after it matches none and is
// passed over.
constexpr std::string_view kUrl = "url ";
constexpr std::string_view kStatus = "status ";
constexpr std::string_view kBytes = "bytes ";
constexpr std::string_view kMatches = "matches ";
constexpr std::string_view kNextFound = "next found ";
constexpr std::string_view kNextMissing = "next missing ";
constexpr std::string_view kRowsWithTags = "rows-with tags";
constexpr std::string_view kRowsWithEntities = "rows-with entities";
constexpr std::string_view kRowsWithRelative = "rows-with relative";

// Reads the whole rest of `note` after `prefix` as one decimal number. "status 200" gives 200,
// while "status 200 OK", an empty rest, or "-1" for size_t give nothing.
template <typename Number>
std::optional<Number> numberAfter(std::string_view note, std::string_view prefix) {
    const std::string_view digits = note.substr(prefix.size());
    Number value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::vector<frame::RunNote> checkNotes(const PageCheckReport& report) {
    std::vector<frame::RunNote> notes;
    const auto add = [&notes](std::string text) {
        notes.push_back({frame::NoteKind::Check, std::move(text)});
    };
    if (report.url) {
        add(std::string(kUrl) + *report.url);
    }
    if (report.status) {
        add(std::string(kStatus) + std::to_string(*report.status));
    }
    if (report.bodyBytes) {
        add(std::string(kBytes) + std::to_string(*report.bodyBytes));
    }
    if (report.matches) {
        add(std::string(kMatches) + std::to_string(*report.matches));
    }
    // An empty next_page text still gives a note ("next found " or "next missing "), which reads
    // back as an empty text.
    if (report.nextPage) {
        add(std::string(report.nextPage->found ? kNextFound : kNextMissing) +
            report.nextPage->text);
    }
    if (report.rowsWithTags) {
        add(std::string(kRowsWithTags));
    }
    if (report.rowsWithEntities) {
        add(std::string(kRowsWithEntities));
    }
    if (report.rowsWithRelativeAddresses) {
        add(std::string(kRowsWithRelative));
    }
    return notes;
}

PageCheckReport readCheckNotes(const std::vector<frame::RunNote>& notes) {
    PageCheckReport report;
    for (const frame::RunNote& note : notes) {
        if (note.kind != frame::NoteKind::Check) {
            continue;
        }
        const std::string_view text(note.text);
        // A later note of the same kind overwrites an earlier one. A number that does not parse
        // sets its field back to nothing instead of keeping an earlier value.
        if (text.starts_with(kUrl)) {
            report.url = std::string(text.substr(kUrl.size()));
        } else if (text.starts_with(kStatus)) {
            report.status = numberAfter<long>(text, kStatus);
        } else if (text.starts_with(kBytes)) {
            report.bodyBytes = numberAfter<std::size_t>(text, kBytes);
        } else if (text.starts_with(kMatches)) {
            report.matches = numberAfter<int>(text, kMatches);
        } else if (text.starts_with(kNextFound)) {
            report.nextPage = {std::string(text.substr(kNextFound.size())), true};
        } else if (text.starts_with(kNextMissing)) {
            report.nextPage = {std::string(text.substr(kNextMissing.size())), false};
        } else if (text == kRowsWithTags) {
            report.rowsWithTags = true;
        } else if (text == kRowsWithEntities) {
            report.rowsWithEntities = true;
        } else if (text == kRowsWithRelative) {
            report.rowsWithRelativeAddresses = true;
        }
    }
    return report;
}

}  // namespace varnook
