#pragma once
#include <QString>

#include <string>
#include <string_view>

// The program's 8-bit texts (boxes, report, logs, file names, messages) are
// in the encoding of the user's locale, UTF-8 on these systems. Every text
// that passes between them and the toolkit's strings goes through here, so
// that no two places read the same bytes differently.
QString FromLocalText(std::string_view text);
std::string ToLocalText(const QString& text);
