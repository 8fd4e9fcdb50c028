/*
 * Turns the TOML text of a definition into an EngineDefinition, collecting every problem found
 * rather than stopping at the first. parseDefinition parses with toml++, then reads the top table,
 * [request] and [results] in that order through one Checker, which records problems by line and
 * hands them back sorted. The definition is kept only when no problem at all was recorded. An
 * unknown key is reported with the nearest known key when one is at most two edits away, and a
 * TOML syntax error or other exception becomes a problem instead of escaping.
 */
#include "engines/definition/definition_parser.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "engine_frame/code_page.h"
#include "engine_frame/pattern_check.h"
#include "engines/definition/address_resolution.h"
#include "engines/definition/syntax_hint.h"
#include "engines/definition/url_template.h"

namespace varnook::engines {
namespace {

// The keys of each table, as docs/engine-definitions.md names them.
constexpr std::array<std::string_view, 5> kTopKeys = {"site", "kind", "encoding", "request",
                                                      "results"};
// Each list decides which keys its table accepts and also supplies the candidates for the
// did-you-mean hints.
constexpr std::array<std::string_view, 5> kRequestKeys = {"url", "first_page", "offset_step",
                                                          "max_pages", "next_page"};
constexpr std::array<std::string_view, 6> kResultsKeys = {
    "pattern", "ignore_case", "title_cut", "strip_tags", "decode_entities", "base_url"};

// Large enough for any page number or offset a service uses, small enough that no sum of them
// overflows.
constexpr std::int64_t kMaxPageNumber = 1'000'000'000;
// A site name is a host name, shown in a table cell.
constexpr std::size_t kMaxSiteBytes = 253;

// Edits (insert, delete, replace one character) that turn `a` into `b`.
std::size_t editDistance(std::string_view a, std::string_view b) {
    // Levenshtein distance kept in a single row: after pass i, row[j] is the distance from the
    // first i characters of a to the first j of b, and `diagonal` saves the previous row's
    // row[j-1] before it is overwritten. For "urll" and "url" the result is 1, one deletion.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three choices are a deletion (above + 1), an insertion (left + 1), and a
            // substitution or match (diagonal plus 1 only when the characters differ).
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known key that `key` is most likely a typo of; empty when none is close.
template <std::size_t N>
std::string_view nearestKey(std::string_view key, const std::array<std::string_view, N>& known) {
    std::string_view best;
    // Starting at 3 means only a distance of 0 to 2 replaces the empty result; on a tie the
    // earlier key in `known` wins, as only a strictly smaller distance replaces it.
    std::size_t bestDistance = 3;  // two edits at most
    for (const std::string_view candidate : known) {
        const std::size_t distance = editDistance(key, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

int lineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

// Collects problems while the tables are read; each reader records a problem and returns nullopt
// or nullptr, so the caller falls back to a default and carries on, and one run reports every
// fault.
class Checker {
public:
    explicit Checker(int lastLine) : m_lastLine(lastLine) {}

    void add(int line, std::string text) { m_problems.push_back({line, std::move(text)}); }
    std::vector<DefinitionProblem> takeProblems() {
        std::stable_sort(m_problems.begin(), m_problems.end(),
                         [](const auto& a, const auto& b) { return a.line < b.line; });
        return std::move(m_problems);
    }
    bool ok() const { return m_problems.empty(); }
    int lastLine() const { return m_lastLine; }

    // Reports every key of `table` that `known` lacks; `where` names the table in messages.
    template <std::size_t N>
    void unknownKeys(const toml::table& table, const std::array<std::string_view, N>& known,
                     std::string_view where) {
        for (const auto& [key, node] : table) {
            const std::string_view name = key.str();
            if (std::find(known.begin(), known.end(), name) != known.end()) {
                continue;
            }
            // At the top level a table is called an unknown table, since it was written [name];
            // anything else is a key, with its table named when it sits in one.
            std::string text = node.is_table() && where.empty()
                                   ? "unknown table [" + shownInProblem(name) + "]"
                                   : "unknown key '" + shownInProblem(name) + "'" +
                                         (where.empty() ? "" : " in " + std::string(where));
            // For 'urll' in [request] the hint is 'url', one edit away; a name more than two edits
            // from every known key gets no hint.
            if (const std::string_view near = nearestKey(name, known); !near.empty()) {
                text += " (did you mean '" + std::string(near) + "'?)";
            }
            add(static_cast<int>(key.source().begin.line), std::move(text));
        }
    }

    // The text at `key`, when it is one; a problem otherwise. Zero characters are refused:
    // the texts end up as the zero-terminated texts of the plug-in contract.
    std::optional<std::string> text(const toml::table& table, std::string_view key) {
        const toml::node* node = table.get(key);
        if (node == nullptr) {
            return std::nullopt;
        }
        // value_exact takes only a TOML string, so site = 5 is a problem rather than a number
        // turned into text.
        const std::optional<std::string> value = node->value_exact<std::string>();
        if (!value) {
            add(lineOf(*node), "'" + std::string(key) + "' must be a text in quotes");
            return std::nullopt;
        }
        if (value->find('\0') != std::string::npos) {
            add(lineOf(*node), "'" + std::string(key) + "' holds a zero character");
            return std::nullopt;
        }
        return value;
    }

    // The whole number at `key` within [low, high], when it is one; a problem otherwise.
    std::optional<std::int64_t> number(const toml::table& table, std::string_view key,
                                       std::int64_t low, std::int64_t high) {
        const toml::node* node = table.get(key);
        if (node == nullptr) {
            return std::nullopt;
        }
        // A float such as 2.0 fails value_exact just as a number out of range does, and both get
        // the same message.
        const std::optional<std::int64_t> value = node->value_exact<std::int64_t>();
        if (!value || *value < low || *value > high) {
            add(lineOf(*node), "'" + std::string(key) + "' must be a whole number from " +
                                   std::to_string(low) + " to " + std::to_string(high));
            return std::nullopt;
        }
        return value;
    }

    std::optional<bool> flag(const toml::table& table, std::string_view key) {
        const toml::node* node = table.get(key);
        if (node == nullptr) {
            return std::nullopt;
        }
        const std::optional<bool> value = node->value_exact<bool>();
        // Unlike text and number, the empty result is returned as it is, so the caller's value_or
        // default applies after the problem is recorded.
        if (!value) {
            add(lineOf(*node), "'" + std::string(key) + "' must be true or false");
        }
        return value;
    }

    // The sub-table `key` of the top table; a problem when it is missing or no table.
    const toml::table* section(const toml::table& top, std::string_view key,
                               std::string_view holds) {
        const toml::node* node = top.get(key);
        if (node == nullptr) {
            // A missing table has no line of its own, so it is reported at the file's last line as
            // countLines gave it.
            add(m_lastLine,
                "no [" + std::string(key) + "] table (it holds " + std::string(holds) + ")");
            return nullptr;
        }
        if (!node->is_table()) {
            add(lineOf(*node),
                "'" + std::string(key) + "' must be a table, [" + std::string(key) + "]");
            return nullptr;
        }
        return node->as_table();
    }

    // A text that pages are searched for: not empty. Pages are searched in UTF-8, whatever
    // their encoding, so any character can be found.
    std::optional<std::string> searchedText(const toml::table& table, std::string_view key) {
        std::optional<std::string> value = text(table, key);
        if (!value) {
            return std::nullopt;
        }
        // text returned a value, so the key exists and get cannot be null here.
        const int line = lineOf(*table.get(key));
        if (value->empty()) {
            add(line, "'" + std::string(key) + "' is empty");
            return std::nullopt;
        }
        return value;
    }

private:
    int m_lastLine;
    std::vector<DefinitionProblem> m_problems;
};

int countLines(std::string_view text) {
    // A last line without a newline still counts: "a\nb" and "a\nb\n" both give 2, and empty text
    // gives 1.
    const auto newlines = std::count(text.begin(), text.end(), '\n');
    const bool endsInNewline = !text.empty() && text.back() == '\n';
    return static_cast<int>(newlines) + (endsInNewline ? 0 : 1);
}

void readTop(Checker& check, const toml::table& top, EngineDefinition& definition) {
    check.unknownKeys(top, kTopKeys, "");
    if (std::optional<std::string> site = check.text(top, "site")) {
        const int line = lineOf(*top.get("site"));
        // Bytes below 0x20 and 0x7F are refused; bytes from 0x80 up, the parts of non-ASCII UTF-8
        // characters, are allowed.
        const bool control = std::any_of(site->begin(), site->end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        });
        if (control) {
            check.add(line, "'site' holds a control character");
        } else if (site->size() > kMaxSiteBytes) {
            check.add(line, "'site' is longer than " + std::to_string(kMaxSiteBytes) + " bytes");
        } else {
            definition.site = std::move(*site);
        }
    }
    if (const toml::node* kind = top.get("kind")) {
        const std::optional<std::int64_t> value = kind->value_exact<std::int64_t>();
        // An empty optional compares unequal to both 0 and 1, so a text or a float also lands in
        // the problem branch.
        if (value == 0 || value == 1) {
            definition.kind = static_cast<std::int32_t>(*value);
        } else {
            check.add(lineOf(*kind), "'kind' must be 0 (rows are addresses) or 1 (page text)");
        }
    }
    if (std::optional<std::string> encoding = check.text(top, "encoding")) {
        std::string lower = *encoding;
        // Only ASCII letters are lowered, so "UTF-8" and "GBK" are accepted in any case, and no
        // other spelling is.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        if (lower == "utf-8") {
            definition.encoding = PageEncoding::Utf8;
        } else if (lower == "gbk") {
            definition.encoding = PageEncoding::Gbk;
        } else {
            check.add(lineOf(*top.get("encoding")),
                      "'encoding' must be \"utf-8\" or \"gbk\", not \"" +
                          shownInProblem(*encoding) + "\"");
        }
    }
}

void readRequest(Checker& check, const toml::table& request, EngineDefinition& definition) {
    check.unknownKeys(request, kRequestKeys, "[request]");
    if (std::optional<std::string> url = check.text(request, "url")) {
        // Each template problem is reported on the url's line; a url with any problem leaves
        // definition.url empty.
        const std::vector<std::string> problems = checkUrlTemplate(*url, definition.encoding);
        for (const std::string& problem : problems) {
            check.add(lineOf(*request.get("url")), problem);
        }
        if (problems.empty()) {
            definition.url = std::move(*url);
        }
    } else if (request.get("url") == nullptr) {
        check.add(lineOf(request), "[request] has no 'url'");
    }
    // A missing or refused number falls back to its default (page 1, step 0, one page), so the
    // paging check below still works on plain values after a problem.
    definition.firstPage = check.number(request, "first_page", 0, kMaxPageNumber).value_or(1);
    definition.offsetStep = check.number(request, "offset_step", 0, kMaxPageNumber).value_or(0);
    definition.maxPages =
        static_cast<int>(check.number(request, "max_pages", 1, kMaxDefinitionPages).value_or(1));
    definition.nextPage = check.searchedText(request, "next_page");

    // Further pages are fetched only when the URL changes from page to page.
    const UrlPlaceholders placeholders = placeholdersOf(definition.url);
    // {page} alone makes the URLs differ; {offset} does so only with a positive step, since with
    // step 0 every offset is the same.
    const bool pagesDiffer =
        placeholders.page || (placeholders.offset && definition.offsetStep > 0);
    // Raised only when the url itself passed and a next_page text asks for paging; maxPages above
    // 1 can only come from the key, so get cannot be null.
    if (!definition.url.empty() && definition.maxPages > 1 && definition.nextPage && !pagesDiffer) {
        check.add(lineOf(*request.get("max_pages")),
                  "'max_pages' asks for more than one page, but every page's url would be the "
                  "same: put {page} in the url, or {offset} with an 'offset_step'");
    }
}

void readResults(Checker& check, const toml::table& results, EngineDefinition& definition) {
    check.unknownKeys(results, kResultsKeys, "[results]");
    definition.ignoreCase = check.flag(results, "ignore_case").value_or(false);
    definition.titleCut = check.searchedText(results, "title_cut");
    definition.stripTags = check.flag(results, "strip_tags").value_or(false);
    definition.decodeEntities = check.flag(results, "decode_entities").value_or(false);
    if (std::optional<std::string> base = check.text(results, "base_url")) {
        if (isWebBase(*base)) {
            definition.baseUrl = std::move(base);
        } else {
            check.add(lineOf(*results.get("base_url")),
                      "'base_url' must be an absolute http or https address, such as "
                      "\"https://pan.example.com/\"");
        }
    }
    // The key's node is kept for the line numbers below; searchedText says nothing of a missing
    // key, so that case is reported here.
    const toml::node* node = results.get("pattern");
    if (node == nullptr) {
        check.add(lineOf(results), "[results] has no 'pattern'");
        return;
    }
    std::optional<std::string> pattern = check.searchedText(results, "pattern");
    if (!pattern) {
        return;
    }
    // Compiled with the ignore_case read above, which is why that flag is read first, and in UTF-8
    // form, as pages are searched.
    const frame::PatternCheck compiled =
        frame::checkPattern(*pattern, definition.ignoreCase, frame::TextForm::Utf8);
    if (!compiled.compiles) {
        check.add(lineOf(*node), "the pattern does not compile: " + compiled.error +
                                     " (at character " + std::to_string(compiled.errorCharacter) +
                                     ")");
        return;
    }
    const auto title = compiled.namedGroups.find("title");
    const auto address = compiled.namedGroups.find("address");
    // Both groups are required; the message names whichever of them are missing.
    if (title == compiled.namedGroups.end() || address == compiled.namedGroups.end()) {
        const std::string missing =
            title == compiled.namedGroups.end() && address == compiled.namedGroups.end()
                ? "the named groups (?<title>...) and (?<address>...)"
            : title == compiled.namedGroups.end() ? "the named group (?<title>...)"
                                                  : "the named group (?<address>...)";
        check.add(lineOf(*node), "the pattern lacks " + missing);
        return;
    }
    // Only here, with the pattern compiling and both groups found, do the pattern and its group
    // numbers enter the definition.
    definition.pattern = std::move(*pattern);
    definition.titleGroup = title->second;
    definition.addressGroup = address->second;
}

}  // namespace

DefinitionParse parseDefinition(std::string_view text) {
    DefinitionParse parse;
    Checker check(countLines(text));
    try {
        // toml::parse reports bad syntax by throwing toml::parse_error, handled below.
        const toml::table top = toml::parse(text);
        EngineDefinition definition;
        // The encoding first: the URL is checked against it.
        readTop(check, top, definition);
        if (const toml::table* request = check.section(top, "request", "the url")) {
            readRequest(check, *request, definition);
        }
        if (const toml::table* results = check.section(top, "results", "the pattern")) {
            readResults(check, *results, definition);
        }
        // A problem from any reader, even one that then kept a default, leaves the definition out,
        // so a parse holds either a definition or problems.
        if (check.ok()) {
            parse.definition = std::move(definition);
        }
    } catch (const toml::parse_error& error) {
        const toml::source_position where = error.source().begin;
        // The error's line and column go to syntaxHint, which may add a suggestion; the
        // description passes through shownInProblem so control characters in it are written \xHH.
        const std::string hint = syntaxHint(text, where.line, where.column);
        check.add(static_cast<int>(where.line),
                  "not valid TOML: " + shownInProblem(error.description()) +
                      (hint.empty() ? "" : "; hint: " + hint));
    } catch (const std::exception& error) {
        check.add(0, std::string("cannot be read: ") + error.what());
    }
    parse.problems = check.takeProblems();
    return parse;
}

}  // namespace varnook::engines
