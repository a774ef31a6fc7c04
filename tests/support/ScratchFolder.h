#pragma once
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

// A fresh folder under /tmp for one test's files, removed with all it holds
// when the test ends, however it ends and whatever rights it left the folder.
class TScratchFolder {
public:
    explicit TScratchFolder(const std::string& purpose) {
        std::string pattern = "/tmp/kestle-" + purpose + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("Cannot create a folder for the test under /tmp");
        Path = pattern;
    }
    ~TScratchFolder() {
        chmod(Path.c_str(), 0700);
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string Path;
};
