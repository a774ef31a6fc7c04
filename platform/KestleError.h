#pragma once
#include <stdexcept>
#include <string>

// Every failure that reaches the user is raised as this error; its message is
// the text that the window shows.
class KestleError : public std::runtime_error {
public:
    explicit KestleError(const std::string& message) : std::runtime_error(message) {}
};

// A failure of what was asked rather than of the machine, such as a log
// named as the target of a write or a candidate that does not exist: the
// command line ends with the exit code of a command line that asks for what
// cannot be.
class TRefusedRequest : public KestleError {
public:
    using KestleError::KestleError;
};
