// The holder text of the job lock, apart from the lock itself: it is all a second
// process reads of another's lock, and what the fuzzer feeds.
#include "platform/job_lock.h"

#include <charconv>
#include <string_view>

namespace cvn::platform {
namespace {

// A positive whole number filling text up to a space (answered in end) or its end.
std::optional<std::int64_t> positiveNumber(std::string_view text, const char** end)
{
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop == text.data() || value <= 0)
        return std::nullopt;
    *end = stop;
    return value;
}

void readRetry(std::string_view rest, JobLockHolder& holder)
{
    const char* end = nullptr;
    const std::optional<std::int64_t> at = positiveNumber(rest, &end);
    if (!at || end == rest.data() + rest.size() || *end != ' ')
        return;
    holder.retryAtMs = at;
    holder.retryReason = std::string(end + 1, rest.data() + rest.size());
}

void readLimit(std::string_view rest, JobLockHolder& holder)
{
    const char* end = nullptr;
    const std::optional<std::int64_t> limit = positiveNumber(rest, &end);
    if (limit && end == rest.data() + rest.size())
        holder.limitBytesPerSecond = *limit;
}

} // namespace

std::string jobLockHolderText(const JobLockHolder& holder)
{
    std::string text = std::to_string(holder.processId) + "\n" + holder.program + "\n";
    if (holder.retryAtMs)
        text += "retry " + std::to_string(*holder.retryAtMs) + " " + holder.retryReason + "\n";
    if (holder.limitBytesPerSecond > 0)
        text += "limit " + std::to_string(holder.limitBytesPerSecond) + "\n";
    return text;
}

JobLockHolder parseJobLockHolder(const std::string& text)
{
    JobLockHolder holder;
    const auto firstBreak = text.find('\n');
    if (firstBreak == std::string::npos)
        return holder;
    const char* end = nullptr;
    const std::optional<std::int64_t> pid = positiveNumber(std::string_view(text).substr(0, firstBreak), &end);
    if (!pid || end != text.data() + firstBreak)
        return holder;
    const auto secondBreak = text.find('\n', firstBreak + 1);
    if (secondBreak == std::string::npos)
        return holder;
    holder.processId = *pid;
    holder.program = text.substr(firstBreak + 1, secondBreak - firstBreak - 1);

    // Then whole lines (a line cut short is being written and read as nothing), each
    // announcing one thing; a line that does not read announces nothing.
    constexpr std::string_view kRetry = "retry ";
    constexpr std::string_view kLimit = "limit ";
    for (auto start = secondBreak + 1, stop = text.find('\n', start); stop != std::string::npos;
         start = stop + 1, stop = text.find('\n', start)) {
        const std::string_view line = std::string_view(text).substr(start, stop - start);
        if (line.starts_with(kRetry) && !holder.retryAtMs)
            readRetry(line.substr(kRetry.size()), holder);
        else if (line.starts_with(kLimit) && holder.limitBytesPerSecond == 0)
            readLimit(line.substr(kLimit.size()), holder);
    }
    return holder;
}

} // namespace cvn::platform
