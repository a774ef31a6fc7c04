#include "platform/ProgramFile.h"

#include <filesystem>
#include <system_error>

std::string ProgramFileName() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

std::string ProgramFileBareName() {
    return std::filesystem::path(ProgramFileName()).filename().string();
}
