/*
 * Turns a page check's report into text notes and back. checkNotes writes one note for each field
 * the report holds, a fixed prefix plus its value. readCheckNotes matches each note against the
 * same prefixes, so the two functions must keep the prefixes in step.
 */
#include "host/protocol/check_notes.h"

#include <charconv>
#include <string_view>

namespace varnook {
namespace {

// Prefixes that carry a value end in a space, so the value follows directly. The three rows-with
// notes carry no value and are matched whole.
constexpr std::string_view kUrl = "check url ";
constexpr std::string_view kStatus = "check status ";
constexpr std::string_view kBytes = "check bytes ";
constexpr std::string_view kMatches = "check matches ";
constexpr std::string_view kNextFound = "check next found ";
constexpr std::string_view kNextMissing = "check next missing ";
constexpr std::string_view kRowsWithTags = "check rows-with tags";
constexpr std::string_view kRowsWithEntities = "check rows-with entities";
constexpr std::string_view kRowsWithRelative = "check rows-with relative";

template <typename Number>
std::optional<Number> numberAfter(std::string_view note, std::string_view prefix) {
    const std::string_view digits = note.substr(prefix.size());
    Number value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole rest must be the number. "check status 200x" or an empty value gives nothing, and
    // a minus sign fails for the unsigned byte count.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::vector<std::string> checkNotes(const PageCheckReport& report) {
    std::vector<std::string> notes;
    if (report.url) {
        notes.push_back(std::string(kUrl) + *report.url);
    }
    if (report.status) {
        notes.push_back(std::string(kStatus) + std::to_string(*report.status));
    }
    if (report.bodyBytes) {
        notes.push_back(std::string(kBytes) + std::to_string(*report.bodyBytes));
    }
    if (report.matches) {
        notes.push_back(std::string(kMatches) + std::to_string(*report.matches));
    }
    if (report.nextPage) {
        // One of two prefixes tells whether the next-page link was found; the text after it is
        // kept either way.
        notes.push_back(std::string(report.nextPage->found ? kNextFound : kNextMissing) +
                        report.nextPage->text);
    }
    if (report.rowsWithTags) {
        notes.emplace_back(kRowsWithTags);
    }
    if (report.rowsWithEntities) {
        notes.emplace_back(kRowsWithEntities);
    }
    if (report.rowsWithRelativeAddresses) {
        notes.emplace_back(kRowsWithRelative);
    }
    return notes;
}

PageCheckReport readCheckNotes(const std::vector<std::string>& notes) {
    PageCheckReport report;
    for (const std::string& note : notes) {
        const std::string_view text(note);
        // A later note of the same kind overwrites an earlier one, and a note whose number does
        // not parse resets that field to empty.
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
