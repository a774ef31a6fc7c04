#pragma once
#include <stdexcept>
#include <string>

// Every failure that reaches the user is raised as this error; its message is
// the text that the window shows.
class KestleError : public std::runtime_error {
public:
    explicit KestleError(const std::string& message) : std::runtime_error(message) {}
};
