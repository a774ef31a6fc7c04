/*
 * Reads the machine's load average and its processors' frequency governors from small text files
 * whose places the constructor takes. Both queries read afresh at each call and take just the
 * first word of a file. A file that cannot be read or parsed becomes an empty optional or a
 * missing list entry.
 */
#include "platform/linux/SystemServices.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

namespace {

std::optional<std::string> FirstWordOf(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::string word;
    if (!(stream >> word))
        return std::nullopt;
    return word;
}

// "cpu12" names processor 12; "cpufreq" and "cpuidle" name none.
std::optional<int> ProcessorNumber(const std::string& name) {
    constexpr std::string_view Prefix = "cpu";
    if (name.size() <= Prefix.size() || name.compare(0, Prefix.size(), Prefix) != 0)
        return std::nullopt;
    int number = 0;
    const char* first = name.data() + Prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, number);
    // Digits must run to the end of the name: "cpu1x" parses as 1 but stops at the x, so it names
    // none.
    if (error != std::errc{} || end != last)
        return std::nullopt;
    return number;
}

} // namespace

TLinuxSystemConditions::TLinuxSystemConditions(std::string loadAverageFile,
                                               std::string processorFolder)
    : LoadAverageFile(std::move(loadAverageFile)), ProcessorFolder(std::move(processorFolder)) {}

std::optional<double> TLinuxSystemConditions::OneMinuteLoadAverage() const {
    const std::optional<std::string> word = FirstWordOf(LoadAverageFile);
    if (!word)
        return std::nullopt;
    // The kernel writes "0.52" whatever the user's locale.
    double load = 0;
    const auto [end, error] = std::from_chars(word->data(), word->data() + word->size(), load);
    if (error != std::errc{} || end != word->data() + word->size() || load < 0)
        return std::nullopt;
    return load;
}

std::vector<std::string> TLinuxSystemConditions::ScalingGovernors() const {
    // Folder entries come in no set order; the map sorts them by number, so that cpu2 comes before
    // cpu10.
    std::map<int, std::string> byProcessor;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ProcessorFolder, error)) {
        const std::optional<int> number = ProcessorNumber(entry.path().filename().string());
        if (!number)
            continue;
        // A processor without a readable governor is left out, so a position in the result is not
        // a processor number: if only cpu0 and cpu2 have one, cpu2's stands at index 1.
        if (std::optional<std::string> governor =
                FirstWordOf(entry.path() / "cpufreq" / "scaling_governor"))
            byProcessor.emplace(*number, std::move(*governor));
    }
    std::vector<std::string> governors;
    for (auto& [number, governor] : byProcessor)
        governors.push_back(std::move(governor));
    return governors;
}
