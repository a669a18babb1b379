// The holder text of the job lock, apart from the lock itself: it is all a second
// process reads of another's lock, and what the fuzzer feeds.
#include "platform/job_lock.h"

#include <charconv>
#include <string_view>

namespace cvn::platform {

// Process 42 running cvn, with a retry at 9000 after "network", gives "42\ncvn\nretry 9000
// network\n".
std::string jobLockHolderText(const JobLockHolder& holder)
{
    std::string text = std::to_string(holder.processId) + "\n" + holder.program + "\n";
    if (holder.retryAtMs)
        text += "retry " + std::to_string(*holder.retryAtMs) + " " + holder.retryReason + "\n";
    return text;
}

// Process id and program are set together or not at all; the retry is read after them, so a
// damaged retry line leaves the holder intact.
JobLockHolder parseJobLockHolder(const std::string& text)
{
    JobLockHolder holder;
    const auto firstBreak = text.find('\n');
    if (firstBreak == std::string::npos)
        return holder;
    std::int64_t pid = 0;
    const char* begin = text.data();
    const char* end = begin + firstBreak;
    const auto [stop, error] = std::from_chars(begin, end, pid);
    // The number must fill the whole first line and be positive: "42x" and "0" both give the empty
    // holder.
    if (error != std::errc() || stop != end || pid <= 0)
        return holder;
    const auto secondBreak = text.find('\n', firstBreak + 1);
    // A program name without its line feed counts as unfinished text, and the process id is
    // dropped with it.
    if (secondBreak == std::string::npos)
        return holder;
    holder.processId = pid;
    holder.program = text.substr(firstBreak + 1, secondBreak - firstBreak - 1);

    constexpr std::string_view kRetry = "retry ";
    const auto thirdBreak = text.find('\n', secondBreak + 1);
    // A third line that lacks its closing line feed is treated as absent.
    const std::string_view retryLine = thirdBreak == std::string::npos
                                           ? std::string_view()
                                           : std::string_view(text).substr(secondBreak + 1, thirdBreak - secondBreak - 1);
    if (retryLine.substr(0, kRetry.size()) != kRetry)
        return holder;
    const std::string_view rest = retryLine.substr(kRetry.size());
    std::int64_t at = 0;
    const auto [atEnd, atError] = std::from_chars(rest.data(), rest.data() + rest.size(), at);
    // The end is tested before *atEnd is read, since a number may be the last thing on the line.
    if (atError != std::errc() || atEnd == rest.data() + rest.size() || *atEnd != ' ' || at <= 0)
        return holder;
    holder.retryAtMs = at;
    holder.retryReason = std::string(atEnd + 1, rest.data() + rest.size());
    return holder;
}

} // namespace cvn::platform
