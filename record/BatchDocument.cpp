#include "record/BatchDocument.h"

#include "platform/KestleError.h"
#include "record/Utf8Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace {

using TJson = nlohmann::json;

[[noreturn]] void Raise(const std::string& reason) {
    throw KestleError(reason);
}

[[noreturn]] void RaiseNoJson(const std::string& reason) {
    Raise("it is no JSON: " + reason);
}

std::string Quoted(const char* key) {
    return std::string("\"") + key + "\"";
}

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// The code of the escape "\uXXXX" at the start of `text`; none for another.
std::optional<unsigned> EscapedCode(std::string_view text) {
    unsigned code = 0;
    if (text.size() < 6 || text.substr(0, 2) != "\\u")
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data() + 2, text.data() + 6, code, 16);
    if (error != std::errc() || end != text.data() + 6)
        return std::nullopt;
    return code;
}

bool InRange(std::optional<unsigned> code, unsigned low, unsigned high) {
    return code && *code >= low && *code <= high;
}

// A document as the library reads it. The library refuses two things that
// this reader has always taken, each of which now stands for U+FFFD, as the
// writer puts it: a byte that is no part of a UTF-8 character (a text in
// another 8-bit encoding), and an escaped half of a surrogate pair without
// its other half.
class TMendedDocument {
public:
    explicit TMendedDocument(std::string_view content) {
        Text.reserve(content.size());
        while (!content.empty()) {
            std::size_t length = 1;
            if (content[0] == '\\') {
                // Escapes are taken whole, so that an escaped backslash
                // before a "u" starts no escape.
                const auto code = EscapedCode(content);
                if (InRange(code, 0xD800, 0xDBFF) &&
                    InRange(EscapedCode(content.substr(6)), 0xDC00, 0xDFFF))
                    length = 12;
                else if (InRange(code, 0xD800, 0xDFFF)) {
                    Text += "\\ufffd";
                    content.remove_prefix(6);
                    continue;
                } else
                    length = std::min<std::size_t>(content.size(), 2);
            } else if ((length = Utf8SequenceLength(content)) == 0) {
                WidenedAt.push_back(Text.size());
                Text += ReplacementCharacter;
                content.remove_prefix(1);
                continue;
            }
            Text += content.substr(0, length);
            content.remove_prefix(length);
        }
    }

    // The byte of the document, counted from 1, at `byte` of Text.
    std::size_t OriginalByte(std::size_t byte) const {
        const std::size_t at = byte - 1;
        std::size_t original = at;
        for (const std::size_t widened : WidenedAt)
            if (widened < at)
                original -= std::min<std::size_t>(at - widened, ReplacementCharacter.size() - 1);
        return original + 1;
    }

    std::string Text;

private:
    // Where a replacement character stands in Text for one byte.
    std::vector<std::size_t> WidenedAt;
};

// A batch document nests four deep: far deeper nesting is refused before
// anything of it is built.
constexpr int DeepestNesting = 64;

struct TTooDeep {};

// Reads a whole JSON text; raises "it is no JSON: ..." with the reason and,
// where the library tells it, the byte where it was found.
TJson ReadJson(std::string_view content) {
    const TMendedDocument document(content);
    const auto refuseDeepNesting = [](int depth, TJson::parse_event_t event, TJson&) {
        if ((event == TJson::parse_event_t::object_start ||
             event == TJson::parse_event_t::array_start) &&
            depth >= DeepestNesting)
            throw TTooDeep();
        return true;
    };
    try {
        return TJson::parse(document.Text, refuseDeepNesting);
    } catch (const TTooDeep&) {
        RaiseNoJson("it nests deeper than " + std::to_string(DeepestNesting) + " levels");
    } catch (const TJson::parse_error& error) {
        // The reason without the text the library read last, which may be
        // most of the document.
        std::string_view reason = error.what();
        reason.remove_prefix(std::min(reason.find("syntax error"), reason.size()));
        reason = reason.substr(0, reason.find("; last read:"));
        RaiseNoJson(std::string(reason) + " at byte " +
                    std::to_string(document.OriginalByte(error.byte)));
    } catch (const TJson::out_of_range&) {
        RaiseNoJson("a number out of range");
    }
}

const TJson* Member(const TJson& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string Text(const TJson& object, const char* key) {
    const TJson* value = Member(object, key);
    if (!value || !value->is_string())
        Raise(Quoted(key) + " is missing or not a text");
    return value->get<std::string>();
}

double Number(const TJson& object, const char* key) {
    const TJson* value = Member(object, key);
    if (!value || !value->is_number())
        Raise(Quoted(key) + " is missing or not a number");
    return value->get<double>();
}

const TJson& List(const TJson& object, const char* key) {
    const TJson* value = Member(object, key);
    if (!value || !value->is_array())
        Raise(Quoted(key) + " is missing or not a list");
    return *value;
}

const TJson& Entry(const TJson& list, std::size_t index, const std::string& what) {
    if (!list[index].is_object())
        Raise(what + " is not an object");
    return list[index];
}

TBatchDocumentCandidate ReadCandidate(const TJson& object, const std::string& what) {
    try {
        TBatchDocumentCandidate candidate;
        candidate.Name = Text(object, "name");
        candidate.Address = Text(object, "address");
        const TJson& runs = List(object, "runs");
        for (std::size_t run = 0; run < runs.size(); ++run)
            candidate.RunMilliseconds.push_back(
                Number(Entry(runs, run, "run " + std::to_string(run + 1)), "milliseconds"));
        const TJson* validation = Member(object, "validation");
        if (validation && validation->is_string())
            candidate.Validation = validation->get<std::string>();
        else if (!validation || !validation->is_null())
            Raise("\"validation\" is missing or neither a text nor null");
        return candidate;
    } catch (const KestleError& error) {
        Raise(what + ": " + error.what());
    }
}

} // namespace

TBatchDocument ReadBatchDocument(std::string_view content) {
    if (content.size() > LargestBatchDocument)
        Raise("it is larger than " + std::to_string(LargestBatchDocument / 1024) +
              " KiB, which no batch document is");
    const TJson object = ReadJson(content);
    if (!object.is_object())
        Raise("it holds no JSON object");
    TBatchDocument document;
    document.Format = Number(object, "format");
    document.Run = Text(object, "run");
    document.Date = Text(object, "date");
    document.Time = Text(object, "time");
    document.Program = Text(object, "program");
    document.Version = Text(object, "version");
    document.Build = Text(object, "build");
    document.Os = Text(object, "os");
    document.Cpu = Text(object, "cpu");
    document.Features = Text(object, "features");
    document.Placement = Text(object, "placement");
    const TJson& candidates = List(object, "candidates");
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        const std::string what = "candidate " + std::to_string(index + 1);
        document.Candidates.push_back(ReadCandidate(Entry(candidates, index, what), what));
    }
    return document;
}
