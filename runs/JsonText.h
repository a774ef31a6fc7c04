#pragma once
#include "runs/ExportTexts.h"
#include "runs/Utf8Text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// JSON text written as it goes, in the layout of a document indented by four
// blanks: the one writer of the program's JSON documents.
class TJsonText {
public:
    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    void Key(std::string_view key) {
        NextItem();
        Quoted(key);
        Text += ": ";
        AfterKey = true;
    }
    void String(std::string_view value) {
        Value();
        Quoted(value);
    }
    void Integer(std::int64_t value) {
        Value();
        Text += std::to_string(value);
    }
    // The shortest digits that read back as the same number.
    void Number(double value) {
        Value();
        if (!std::isfinite(value)) {
            Text += "null";
            return;
        }
        Text += ShortestText(value);
    }
    void Boolean(bool value) {
        Value();
        Text += value ? "true" : "false";
    }
    void Null() {
        Value();
        Text += "null";
    }
    std::string Finish() { return Text + "\n"; }

private:
    void Open(char bracket) {
        Value();
        Text += bracket;
        Empty.push_back(true);
    }
    void Close(char bracket) {
        const bool empty = Empty.back();
        Empty.pop_back();
        if (!empty)
            NewLine();
        Text += bracket;
    }
    void Value() {
        if (!std::exchange(AfterKey, false) && !Empty.empty())
            NextItem();
    }
    void NextItem() {
        if (!Empty.back())
            Text += ',';
        Empty.back() = false;
        NewLine();
    }
    void NewLine() {
        Text += '\n';
        Text.append(Empty.size() * 4, ' ');
    }
    // The program's texts are UTF-8; a byte that is no part of a character
    // becomes the replacement character, so that the document stays UTF-8.
    void Quoted(std::string_view text) {
        Text += '"';
        while (!text.empty()) {
            const std::size_t length = Utf8SequenceLength(text);
            const char c = text[0];
            if (length == 0)
                Text += "\xEF\xBF\xBD";
            else if (c == '"' || c == '\\')
                (Text += '\\') += c;
            else if (c == '\n')
                Text += "\\n";
            else if (c == '\r')
                Text += "\\r";
            else if (c == '\t')
                Text += "\\t";
            else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                Text += escaped;
            } else
                Text.append(text.substr(0, length));
            text.remove_prefix(length == 0 ? 1 : length);
        }
        Text += '"';
    }

    std::string Text;
    // Per open object or array, whether it has no item yet.
    std::vector<bool> Empty;
    bool AfterKey = false;
};
