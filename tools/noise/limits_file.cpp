/*
 * Reads a limits file whole, in 64 KiB chunks, and refuses it once it grows past
 * kMaxLimitsFileBytes. ParseLimits then reads the text, and any error it reports is prefixed with
 * the file's name.
 */
#include "tools/noise/limits_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace nimbra::noise {

LimitsOrError ReadLimitsFile(const std::filesystem::path& file) {
    const std::string named = "limits file '" + file.string() + "'";
    // The deleter closes the stream on every return.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!stream) return {std::nullopt, "cannot open " + named + ": " + std::strerror(errno)};
    std::string text;
    char buffer[65536];
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, stream.get())) {
        text.append(buffer, read);
        // The size is checked after each chunk, so up to one chunk past the cap is held before
        // refusing; the shift by 20 gives the cap in megabytes.
        if (text.size() > kMaxLimitsFileBytes) {
            return {std::nullopt, named + " is larger than " + std::to_string(kMaxLimitsFileBytes >> 20) +
                                      " MB: is it a limits file?"};
        }
    }
    // A zero-byte fread ends the loop at both end of file and error; ferror tells them apart.
    if (std::ferror(stream.get()))
        return {std::nullopt, "cannot read " + named + ": " + std::strerror(errno)};
    LimitsOrError parsed = ParseLimits(text);
    if (!parsed.limits) parsed.error = named + ": " + parsed.error;
    return parsed;
}

}  // namespace nimbra::noise
