#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// The program's JSON documents are built as values of nlohmann-json, their
// keys in the order they are added.
using TJson = nlohmann::ordered_json;

// A figure as the documents write it: null where none was taken or it is no
// finite number, and a whole figure without a fraction ("600", not
// "600.0"), as the documents have always written it, so that a reader that
// takes a whole key such as the milliseconds as an integer still can.
TJson JsonNumber(std::optional<double> value);

// A text or null.
TJson JsonText(const std::optional<std::string>& text);

// The document as UTF-8 text, indented by four blanks, with a line end
// after it. The program's texts are UTF-8; a byte that is no part of a
// character becomes U+FFFD, so that the document stays UTF-8.
std::string JsonDocumentText(const TJson& document);
