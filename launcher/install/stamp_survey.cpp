/*
 * Compares recorded stamps with those on disk and judges from the creation times whether the
 * folder was copied. The index is split into ranges, each surveyed with its own stamp source and
 * counters, so the threads share no mutable state here. The partial results are then joined and
 * the copy verdict is taken from the summed counts, not per range.
 */
#include "install/stamp_survey.h"

#include "core/parallel_runs.h"
#include "core/paths.h"

#include <filesystem>

namespace cvn {
namespace {

// The third part of a stamp (creation time), "" when the stamp has fewer parts.
std::string_view creationPart(std::string_view stamp)
{
    // For "10:20:30" the colons are at 2 and 5, and "30" is returned.
    const auto first = stamp.find(':');
    const auto second = first == std::string_view::npos ? first : stamp.find(':', first + 1);
    return second == std::string_view::npos ? std::string_view() : stamp.substr(second + 1);
}

// One thread's share of the survey.
struct SurveyRun {
    StampSurvey found;
    std::size_t compared = 0;
    std::size_t differing = 0;
};

} // namespace

std::optional<std::string> readStampWith(const StampReader& readStamp, const std::string& fullPath)
{
    return readStamp ? readStamp(fullPath) : platform::fileStamp(fullPath);
}

std::string fullPathOf(const std::string& folder, std::string_view relativePath)
{
    return joinNative(folder, toNativeSeparators(relativePath));
}

bool isRegularFile(const std::string& fullPath)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(pathFromUtf8(fullPath), ec);
}

// Folder and reader are kept by reference, so both must outlive the source.
StampSource::StampSource(const std::string& folder, const StampReader& readStamp)
    : m_folder(folder), m_readStamp(readStamp), m_platform(folder)
{
}

std::optional<std::string_view> StampSource::read(std::string_view relativePath)
{
    if (m_readStamp) {
        // The answer is stored in a member because the returned view points into it; the next read
        // overwrites it.
        m_suppliedStamp = m_readStamp(fullPathOf(m_folder, relativePath));
        return m_suppliedStamp ? std::optional<std::string_view>(*m_suppliedStamp) : std::nullopt;
    }
    m_platformStamp = m_platform.read(relativePath);
    return m_platformStamp ? std::optional<std::string_view>(m_platformStamp->view()) : std::nullopt;
}

StampSurvey surveyStamps(const RecordIndex& index, const std::string& folder, const StampReader& readStamp,
                         int threads)
{
    auto runs = inParallelRuns(index.size(), threads, kStampsPerThread, [&](std::size_t begin, std::size_t end) {
        SurveyRun run;
        StampSource source(folder, readStamp);
        for (std::size_t position = begin; position < end; ++position) {
            const auto& [path, entry] = *index.at(position);
            const std::optional<std::string_view> current = source.read(path);
            // An entry without a recorded stamp counts as changed even when the file has one now.
            if (!entry.stamp || !current || *current != *entry.stamp) {
                run.found.changed.push_back(position);
                // Copies the text, since the view is only good until the next read. Pushing to
                // both lists together keeps them aligned.
                run.found.current.emplace_back(current);
            }
            // An unknown recorded creation time says nothing about copying, so the entry stays out
            // of both counts.
            if (!entry.stamp || creationPart(*entry.stamp) == "0")
                continue;
            if (!current) {
                // A file without a stamp now counts as compared but not as differing, which weighs
                // against a copied folder.
                ++run.compared;
            } else if (creationPart(*current) != "0") {
                ++run.compared;
                if (creationPart(*current) != creationPart(*entry.stamp))
                    ++run.differing;
            }
        }
        return run;
    });
    // Needs at least one run, also for an empty index.
    StampSurvey survey = std::move(runs.front().found);
    std::size_t compared = runs.front().compared;
    std::size_t differing = runs.front().differing;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        StampSurvey& part = runs[i].found;
        survey.changed.insert(survey.changed.end(), part.changed.begin(), part.changed.end());
        survey.current.insert(survey.current.end(), std::make_move_iterator(part.current.begin()),
                              std::make_move_iterator(part.current.end()));
        compared += runs[i].compared;
        differing += runs[i].differing;
    }
    // Doubling avoids a rounded half: 3 of 5 gives 6 > 5 and looks copied, 2 of 4 gives 4 > 4 and
    // does not. With nothing compared the answer is false.
    survey.looksCopied = differing * 2 > compared;
    return survey;
}

StampSurvey stampSurvey(const ClientRecord& record, const std::string& folder, const StampReader& readStamp,
                        int threads)
{
    // The temporary index lives until the call returns, by which time the survey holds positions
    // and copied texts only.
    return surveyStamps(RecordIndex(record.files), folder, readStamp, threads);
}

} // namespace cvn
