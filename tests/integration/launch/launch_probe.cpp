// A stand-in game for the tests: writes what it was started with (its arguments, its
// working folder and its whole environment) as JSON to the file named by
// CVN_PROBE_OUT, then fills its standard output and error with far more than a pipe
// holds, so it ends only when the launcher reads them.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

int main(int argc, char** argv)
{
    nlohmann::json report;
    report["args"] = nlohmann::json::array();
    for (int i = 1; i < argc; ++i)
        report["args"].push_back(argv[i]);
    report["cwd"] = std::filesystem::current_path().string();
    report["env"] = nlohmann::json::object();
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        report["env"][text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    const char* out = std::getenv("CVN_PROBE_OUT");
    if (!out)
        return 2;
    std::ofstream(out) << report.dump();

    const std::string chunk(64 * 1024, 'x');
    for (int i = 0; i < 8; ++i) {
        std::fwrite(chunk.data(), 1, chunk.size(), stdout);
        std::fwrite(chunk.data(), 1, chunk.size(), stderr);
    }
    return 0;
}
