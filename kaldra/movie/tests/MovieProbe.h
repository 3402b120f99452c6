// What ffprobe (from ffmpeg) reads of a movie, for tests that check our AVI
// files with a reader other than our own.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace {

// What ffprobe reads of a movie, by "stream:key"; empty when it is not installed.
std::map<std::string, std::string> probe(const std::string& path) {
    std::map<std::string, std::string> out;
    if (!std::filesystem::exists("/usr/bin/ffprobe")) return out;
    auto run = [&](const std::string& what, const std::string& prefix) {
        const std::string cmd = "/usr/bin/ffprobe -v error " + what + " -of default=nw=1 '" + path + "' 2>&1";
        FILE* f = ::popen(cmd.c_str(), "r");
        char line[512];
        std::int64_t bytes = 0;
        while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            const auto eq = s.find('=');
            if (eq == std::string::npos) {
                out["error"] += s;
                continue;
            }
            if (s.compare(0, eq, "size") == 0)
                bytes += std::stoll(s.substr(eq + 1));
            else
                out[prefix + s.substr(0, eq)] = s.substr(eq + 1);
        }
        if (f != nullptr) ::pclose(f);
        if (bytes > 0) out[prefix + "bytes"] = std::to_string(bytes);
    };
    run("-count_frames -select_streams v:0 -show_entries stream=width,height,nb_read_frames,codec_name,r_frame_rate,duration", "v:");
    run("-select_streams a:0 -show_entries stream=sample_rate,channels,codec_name -show_entries packet=size", "a:");
    return out;
}

// What ffmpeg makes of a movie's first sound stream decoded whole: its
// error lines ("" when it decodes cleanly) and the sample frames it gave.
struct DecodedSound {
    std::string errors;
    std::int64_t frames = -1;
};

inline DecodedSound decode_sound(const std::string& path, int channels) {
    DecodedSound d;
    if (!std::filesystem::exists("/usr/bin/ffmpeg") || channels <= 0) return d;
    const std::string errors = path + ".errors";
    const std::string cmd = "/usr/bin/ffmpeg -nostdin -v error -i '" + path +
                            "' -map 0:a:0 -c:a pcm_s32le -f s32le - 2>'" + errors + "'";
    FILE* f = ::popen(cmd.c_str(), "r");
    std::int64_t bytes = 0;
    char buffer[65536];
    for (std::size_t n; f != nullptr && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes += static_cast<std::int64_t>(n);
    const int status = f != nullptr ? ::pclose(f) : -1;
    if (FILE* e = std::fopen(errors.c_str(), "r")) {
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, e)) > 0;) d.errors.append(buffer, n);
        std::fclose(e);
    }
    std::filesystem::remove(errors);
    if (status != 0 && d.errors.empty()) d.errors = "ffmpeg failed";
    d.frames = bytes / 4 / channels;
    return d;
}

}  // namespace
