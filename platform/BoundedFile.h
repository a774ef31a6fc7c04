#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Files read whole into memory, such as routines to load: only a regular
// file no larger than a limit, looked at before anything is read from it.
class IBoundedFiles {
public:
    virtual ~IBoundedFiles() = default;
    // The bytes of `fileName`. Raises KestleError with the file's name and the
    // reason for a directory, a pipe or a device, a file larger than
    // `largest` bytes, or a failure of the system.
    virtual std::vector<unsigned char> ReadWhole(const std::string& fileName,
                                                 std::size_t largest) = 0;
};
