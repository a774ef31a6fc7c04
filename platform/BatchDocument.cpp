/*
 * Turns the JSON text of a batch into a TBatchDocument in two passes. TJsonReader first parses the
 * whole text into a tree of TJsonValue, then ReadBatchDocument picks the expected keys out of that
 * tree. Text, Number, List and Entry raise on a member that is absent or of the wrong kind, so a
 * document comes back complete or not at all. Errors of form travel as KestleError, and
 * ReadCandidate catches them on the way to add which candidate they concern. Keys not asked for
 * are ignored.
 */
#include "platform/BatchDocument.h"

#include "platform/KestleError.h"

#include <charconv>
#include <utility>

namespace {

[[noreturn]] void Raise(const std::string& reason) {
    throw KestleError(reason);
}

std::string Quoted(const char* key) {
    return std::string("\"") + key + "\"";
}

// A JSON value as the reader below leaves it; texts are kept as their UTF-8
// bytes, the program's 8-bit encoding on these systems.
struct TJsonValue {
    // Kind tells which of the fields below is filled; the others keep their defaults. A Boolean
    // records only its kind, not whether it was true or false.
    enum class TKind { Null, Boolean, Number, Text, List, Object };
    TKind Kind = TKind::Null;
    double Number = 0;
    std::string Text;
    std::vector<TJsonValue> Items;
    std::vector<std::pair<std::string, TJsonValue>> Members;

    // The value of `key`; of a key given twice, the last. Null where there is none.
    const TJsonValue& Member(const char* key) const {
        // Static, so the reference stays valid after the call. Its Kind is Null, which makes a
        // missing key look like an explicit null; HasMember tells the two apart.
        static const TJsonValue none;
        for (auto member = Members.rbegin(); member != Members.rend(); ++member)
            if (member->first == key)
                return member->second;
        return none;
    }
};

// Reads a whole JSON text; raises "it is no JSON: ..." with the reason and
// the byte where it was found. A batch document nests four deep: far deeper
// nesting is refused before it could use up the stack.
class TJsonReader {
public:
    explicit TJsonReader(std::string_view text) : Text(text) {}

    TJsonValue ReadDocument() {
        TJsonValue value = ReadValue(0);
        SkipBlanks();
        // Blanks may follow the value, but a second value may not.
        if (Position != Text.size())
            Fail("garbage after the value");
        return value;
    }

private:
    static constexpr int DeepestNesting = 64;

    [[noreturn]] void Fail(const char* reason) const {
        Raise(std::string("it is no JSON: ") + reason + " at byte " + std::to_string(Position));
    }

    void SkipBlanks() {
        while (Position < Text.size() && (Text[Position] == ' ' || Text[Position] == '\t' ||
                                          Text[Position] == '\n' || Text[Position] == '\r'))
            ++Position;
    }

    // Peeks at the next byte that is not a blank without consuming it; callers step past it
    // themselves. It raises at the end of the text, so they need no check of their own.
    char Next() {
        SkipBlanks();
        if (Position == Text.size())
            Fail("unexpected end");
        return Text[Position];
    }

    void Expect(std::string_view word) {
        // substr stops at the end of the text, so a cut-off "tru" compares unequal. What follows
        // the word is left to the caller: "truex" fails there as garbage or a missing separator.
        if (Text.substr(Position, word.size()) != word)
            Fail("illegal value");
        Position += word.size();
    }

    // The first byte decides the kind. Lists and objects call back into this method, and depth
    // counts the containers already open around the value.
    TJsonValue ReadValue(int depth) {
        TJsonValue value;
        switch (Next()) {
        case '{':
            value.Kind = TJsonValue::TKind::Object;
            ReadMembers(value, depth + 1);
            break;
        case '[':
            value.Kind = TJsonValue::TKind::List;
            ReadItems(value, depth + 1);
            break;
        case '"':
            value.Kind = TJsonValue::TKind::Text;
            value.Text = ReadText();
            break;
        case 't':
            value.Kind = TJsonValue::TKind::Boolean;
            Expect("true");
            break;
        case 'f':
            value.Kind = TJsonValue::TKind::Boolean;
            Expect("false");
            break;
        case 'n':
            Expect("null");
            break;
        default:
            // Any other byte lands here; ReadNumber raises when it starts no number.
            value.Kind = TJsonValue::TKind::Number;
            value.Number = ReadNumber();
        }
        return value;
    }

    void ReadMembers(TJsonValue& object, int depth) {
        // The outermost container has depth 1, so 64 nested ones pass and the 65th raises before
        // anything inside it is read.
        if (depth > DeepestNesting)
            Fail("nesting too deep");
        ++Position;
        // The empty object is settled here so that the loop can demand a key on every turn; a
        // trailing comma, as in {"a":1,}, therefore raises.
        if (Next() == '}') {
            ++Position;
            return;
        }
        for (;;) {
            if (Next() != '"')
                Fail("a key is no text");
            std::string key = ReadText();
            if (Next() != ':')
                Fail("a colon is missing");
            ++Position;
            // Duplicate keys are all kept in document order, which Member relies on to find the
            // last.
            object.Members.emplace_back(std::move(key), ReadValue(depth));
            const char separator = Next();
            ++Position;
            if (separator == '}')
                return;
            if (separator != ',')
                Fail("a comma or the object's end is missing");
        }
    }

    void ReadItems(TJsonValue& list, int depth) {
        if (depth > DeepestNesting)
            Fail("nesting too deep");
        ++Position;
        if (Next() == ']') {
            ++Position;
            return;
        }
        for (;;) {
            // A value must follow each comma: in [1,] the bracket reaches ReadNumber and raises.
            list.Items.push_back(ReadValue(depth));
            const char separator = Next();
            ++Position;
            if (separator == ']')
                return;
            if (separator != ',')
                Fail("a comma or the list's end is missing");
        }
    }

    unsigned ReadHexQuad() {
        if (Text.size() - Position < 4)
            Fail("unexpected end");
        unsigned code = 0;
        const auto [end, error] =
            std::from_chars(Text.data() + Position, Text.data() + Position + 4, code, 16);
        // from_chars stops without an error at the first byte that is no hex digit, so the end is
        // compared too; otherwise "12G4" would pass as 0x12.
        if (error != std::errc() || end != Text.data() + Position + 4)
            Fail("illegal escape");
        Position += 4;
        return code;
    }

    // Splits the code into groups of six bits, highest first, behind a lead byte that tells the
    // length. 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    static void AppendUtf8(std::string& text, unsigned code) {
        const auto byte = [&text](unsigned value) { text += static_cast<char>(value); };
        if (code < 0x80) {
            byte(code);
        } else if (code < 0x800) {
            byte(0xC0 | code >> 6);
            byte(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            byte(0xE0 | code >> 12);
            byte(0x80 | (code >> 6 & 0x3F));
            byte(0x80 | (code & 0x3F));
        } else {
            byte(0xF0 | code >> 18);
            byte(0x80 | (code >> 12 & 0x3F));
            byte(0x80 | (code >> 6 & 0x3F));
            byte(0x80 | (code & 0x3F));
        }
    }

    // A lone half of a surrogate pair stands for a character that is none.
    unsigned ReadEscapedCode() {
        constexpr unsigned Replacement = 0xFFFD;
        const unsigned code = ReadHexQuad();
        if (code < 0xD800 || code > 0xDFFF)
            return code;
        // A low half that comes first, or a high half with no escape behind it, has no partner.
        if (code > 0xDBFF || Text.substr(Position, 2) != "\\u")
            return Replacement;
        const std::size_t low = Position;
        Position += 2;
        const unsigned second = ReadHexQuad();
        if (second < 0xDC00 || second > 0xDFFF) {
            // The second escape is no low half, so go back to its backslash: ReadText then reads
            // it afresh, as a character of its own or the start of another pair.
            Position = low;
            return Replacement;
        }
        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
    }

    std::string ReadText() {
        // Steps over the opening quote. From here bytes are taken directly, not through Next,
        // which would swallow the blanks inside the text.
        ++Position;
        std::string text;
        for (;;) {
            if (Position == Text.size())
                Fail("unterminated text");
            const char c = Text[Position++];
            if (c == '"')
                return text;
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 letters would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("a control character in a text");
            if (c != '\\') {
                text += c;
                continue;
            }
            if (Position == Text.size())
                Fail("unterminated text");
            switch (const char escaped = Text[Position++]) {
            case '"':
            case '\\':
            case '/':
                text += escaped;
                break;
            case 'b':
                text += '\b';
                break;
            case 'f':
                text += '\f';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'u':
                AppendUtf8(text, ReadEscapedCode());
                break;
            default:
                Fail("illegal escape");
            }
        }
    }

    // The JSON form of a number: an optional minus, no leading zeros, an
    // optional fraction and exponent.
    double ReadNumber() {
        // The form is checked by hand before the conversion, because from_chars alone would also
        // take "01", "1." or "inf".
        const std::size_t start = Position;
        const auto digits = [this] {
            const std::size_t first = Position;
            while (Position < Text.size() && Text[Position] >= '0' && Text[Position] <= '9')
                ++Position;
            return Position - first;
        };
        if (Position < Text.size() && Text[Position] == '-')
            ++Position;
        const std::size_t integerStart = Position;
        const std::size_t integerDigits = digits();
        // 0 and 0.5 pass, 01 does not.
        if (integerDigits == 0 || (integerDigits > 1 && Text[integerStart] == '0'))
            Fail("illegal number");
        if (Position < Text.size() && Text[Position] == '.') {
            ++Position;
            if (digits() == 0)
                Fail("illegal number");
        }
        if (Position < Text.size() && (Text[Position] == 'e' || Text[Position] == 'E')) {
            ++Position;
            if (Position < Text.size() && (Text[Position] == '+' || Text[Position] == '-'))
                ++Position;
            if (digits() == 0)
                Fail("illegal number");
        }
        double value = 0;
        const auto [end, error] =
            std::from_chars(Text.data() + start, Text.data() + Position, value);
        if (error != std::errc() || end != Text.data() + Position)
            Fail("number out of range");
        return value;
    }

    // A view of the caller's bytes, which must outlive the reader; the values hold copies.
    std::string_view Text;
    // The next unread byte, never past Text.size(); the unsigned subtraction in ReadHexQuad
    // depends on that.
    std::size_t Position = 0;
};

using TKind = TJsonValue::TKind;

bool HasMember(const TJsonValue& object, const char* key) {
    for (const auto& member : object.Members)
        if (member.first == key)
            return true;
    return false;
}

std::string Text(const TJsonValue& object, const char* key) {
    const TJsonValue& value = object.Member(key);
    // A missing key arrives as Null, so this one test covers both cases.
    if (value.Kind != TKind::Text)
        Raise(Quoted(key) + " is missing or not a text");
    return value.Text;
}

double Number(const TJsonValue& object, const char* key) {
    const TJsonValue& value = object.Member(key);
    if (value.Kind != TKind::Number)
        Raise(Quoted(key) + " is missing or not a number");
    return value.Number;
}

// The result refers into the parsed tree and is valid only as long as that lives.
const std::vector<TJsonValue>& List(const TJsonValue& object, const char* key) {
    const TJsonValue& value = object.Member(key);
    if (value.Kind != TKind::List)
        Raise(Quoted(key) + " is missing or not a list");
    return value.Items;
}

const TJsonValue& Entry(const std::vector<TJsonValue>& list, std::size_t index,
                        const std::string& what) {
    // The index is not checked here: callers keep it below the list's size.
    if (list[index].Kind != TKind::Object)
        Raise(what + " is not an object");
    return list[index];
}

TBatchDocumentCandidate ReadCandidate(const TJsonValue& object, const std::string& what) {
    try {
        TBatchDocumentCandidate candidate;
        candidate.Name = Text(object, "name");
        candidate.Address = Text(object, "address");
        const std::vector<TJsonValue>& runs = List(object, "runs");
        for (std::size_t run = 0; run < runs.size(); ++run)
            candidate.RunMilliseconds.push_back(
                Number(Entry(runs, run, "run " + std::to_string(run + 1)), "milliseconds"));
        // An explicit null leaves Validation empty, while a missing key is an error although
        // Member answers both alike.
        const TJsonValue& validation = object.Member("validation");
        if (validation.Kind == TKind::Text)
            candidate.Validation = validation.Text;
        else if (validation.Kind != TKind::Null || !HasMember(object, "validation"))
            Raise("\"validation\" is missing or neither a text nor null");
        return candidate;
    } catch (const KestleError& error) {
        // Prefixes the place, as in "candidate 2: run 3 is not an object".
        Raise(what + ": " + error.what());
    }
}

} // namespace

TBatchDocument ReadBatchDocument(std::string_view content) {
    // Checked before any parsing; exactly 1 MiB is still accepted.
    if (content.size() > LargestBatchDocument)
        Raise("it is larger than " + std::to_string(LargestBatchDocument / 1024) +
              " KiB, which no batch document is");
    const TJsonValue object = TJsonReader(content).ReadDocument();
    if (object.Kind != TKind::Object)
        Raise("it holds no JSON object");
    TBatchDocument document;
    // The keys are fetched in this order, so of several bad ones the first here is reported.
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
    const std::vector<TJsonValue>& candidates = List(object, "candidates");
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        const std::string what = "candidate " + std::to_string(index + 1);
        // Entry needs the name as well, since it raises before ReadCandidate can add it.
        document.Candidates.push_back(ReadCandidate(Entry(candidates, index, what), what));
    }
    return document;
}
