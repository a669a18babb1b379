// The install engine's benchmark driver: builds the inputs the benchmark scripts need
// (manifests, records, block lists) and runs one measured step per call, so that
// /usr/bin/time and hyperfine can compare it with other tools on the same files.
//
//   install_bench rest                                   does nothing (memory at rest)
//   install_bench describe <folder> <manifest> <record>  writes a manifest and a record of a tree
//   install_bench verify <folder> <manifest>             checks every file by its hash
//   install_bench plan <folder> <manifest> <record>      plans against the record
//   install_bench blocks <file> <block size> <out>       writes a file's block list
//   install_bench reuse <old> <new size> <blocks> <block size> <partial>
//                                                        reuses blocks, prints the bytes left
#include "core/files.h"
#include "core/json.h"
#include "install/block_hashes.h"
#include "install/block_reuse.h"
#include "install/client_record.h"
#include "install/file_checks.h"
#include "install/file_sha256.h"
#include "install/manifest_parser.h"
#include "platform/file_stamp.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace cvn;

std::string required(const fs::path& path)
{
    auto text = readWholeFile(path);
    if (!text)
        throw std::runtime_error("cannot read " + path.string());
    return *text;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int describe(const fs::path& folder, const fs::path& manifestOut, const fs::path& recordOut)
{
    Json files = Json::array();
    // Written with the unordered JSON type: building an ordered object of 100,000
    // members costs a linear search per member.
    nlohmann::json recordFiles = nlohmann::json::object();
    std::int64_t total = 0;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file())
            continue;
        const std::string relative = fs::relative(item.path(), folder).generic_string();
        const std::string sha256 = sha256OfFile(item.path().string());
        const auto size = static_cast<std::int64_t>(item.file_size());
        files.push_back({{"path", relative}, {"size", size}, {"sha256", sha256}});
        recordFiles[relative] = {{"sha256", sha256}, {"stamp", platform::fileStamp(item.path().string()).value_or("")},
                                 {"state", false}};
        total += size;
    }
    const Json manifest = {{"slug", "bench"}, {"version", "1"}, {"totalBytes", total}, {"files", files}};
    const nlohmann::json record = {{"version", "1"}, {"buildId", "bench"}, {"stateRules", 0}, {"files", recordFiles}};
    if (!writeFileInPlace(manifestOut, dumpCompact(manifest)) || !writeFileInPlace(recordOut, record.dump()))
        return 1;
    std::cout << files.size() << " files, " << total << " bytes\n";
    return 0;
}

int verify(const fs::path& folder, const fs::path& manifestFile)
{
    const Manifest manifest = parseManifest(required(manifestFile));
    const auto start = std::chrono::steady_clock::now();
    const PlanResult plan = checkRecord(manifest, std::nullopt, folder.string());
    std::cout << plan.verified.size() << " verified, " << plan.toDownload.size() << " to download in "
              << secondsSince(start) << " s\n";
    return plan.toDownload.empty() ? 0 : 1;
}

int plan(const fs::path& folder, const fs::path& manifestFile, const fs::path& recordFile)
{
    const auto start = std::chrono::steady_clock::now();
    const Manifest manifest = parseManifest(required(manifestFile));
    auto record = parseClientRecordFile(recordFile);
    if (!record)
        return 1;
    const auto planning = std::chrono::steady_clock::now();
    const PlanResult result = checkRecord(manifest, std::move(record), folder.string());
    std::cout << "plan_seconds " << secondsSince(planning) << " total_seconds " << secondsSince(start) << " verified "
              << result.verified.size() << " to_download " << result.toDownload.size() << "\n";
    return result.toDownload.empty() ? 0 : 1;
}

int blocks(const fs::path& file, std::int64_t blockSize, const fs::path& out)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> block(static_cast<std::size_t>(blockSize));
    std::string hashes;
    while (in) {
        in.read(reinterpret_cast<char*>(block.data()), blockSize);
        const auto count = static_cast<std::size_t>(in.gcount());
        if (count == 0)
            break;
        hashes += blockRecordOf(block.data(), count);
    }
    return writeFileInPlace(out, hashes) ? 0 : 1;
}

int reuse(const fs::path& oldFile, std::int64_t newSize, const fs::path& blockList, std::int64_t blockSize,
          const fs::path& partial)
{
    {
        std::ofstream create(partial, std::ios::binary | std::ios::trunc);
    }
    fs::resize_file(partial, static_cast<std::uintmax_t>(newSize));
    const ManifestBlocks list{blockSize, required(blockList)};
    const auto start = std::chrono::steady_clock::now();
    const auto found = reuseBlocks(oldFile, partial, newSize, list);
    const double seconds = secondsSince(start);
    const BlockLayout layout{blockSize, newSize};
    std::int64_t reused = 0;
    for (const std::int64_t i : found)
        reused += layout.end(i) - layout.start(i);
    std::cout << "seconds " << seconds << " blocks " << found.size() << " bytes_left " << newSize - reused << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 1 && args[0] == "rest")
            return 0;
        if (args.size() == 4 && args[0] == "describe")
            return describe(args[1], args[2], args[3]);
        if (args.size() == 3 && args[0] == "verify")
            return verify(args[1], args[2]);
        if (args.size() == 4 && args[0] == "plan")
            return plan(args[1], args[2], args[3]);
        if (args.size() == 4 && args[0] == "blocks")
            return blocks(args[1], std::stoll(args[2]), args[3]);
        if (args.size() == 6 && args[0] == "reuse")
            return reuse(args[1], std::stoll(args[2]), args[3], std::stoll(args[4]), args[5]);
    } catch (const std::exception& error) {
        std::cerr << "install_bench: " << error.what() << "\n";
        return 1;
    }
    std::cerr << "usage: install_bench rest | describe | verify | plan | blocks | reuse (see the source)\n";
    return 2;
}
