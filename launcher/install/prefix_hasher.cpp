#include "install/prefix_hasher.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace cvn {

void PrefixHasher::written(std::int64_t offset, std::string_view bytes)
{
    if (offset < m_hashed)
        reset();
    if (offset != m_hashed)
        return;
    m_stream.add(bytes);
    m_hashed += static_cast<std::int64_t>(bytes.size());
}

void PrefixHasher::reset()
{
    m_stream = Sha256Stream();
    m_hashed = 0;
}

namespace {

// Feeds stream with in's bytes until limit bytes were read or the file ends; answers
// how many were read, none on a read error. The buffer is no larger than limit: a
// file hashed whole while it arrived is finished with nothing left to read, and a
// large buffer cleared for each of many small files costs more than their hashing.
std::optional<std::int64_t> feed(Sha256Stream& stream, std::ifstream& in, std::int64_t limit)
{
    constexpr std::int64_t kReadSize = 1 << 20;
    std::string buffer(static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, kReadSize)), '\0');
    std::int64_t total = 0;
    while (total < limit) {
        const auto want = static_cast<std::streamsize>(std::min<std::int64_t>(limit - total, buffer.size()));
        in.read(buffer.data(), want);
        const auto got = static_cast<std::int64_t>(in.gcount());
        stream.add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        total += got;
        if (got < want)
            break;
    }
    if (in.bad())
        return std::nullopt;
    return total;
}

} // namespace

bool PrefixHasher::extendFromFile(const std::filesystem::path& file, std::int64_t upTo)
{
    std::ifstream in(file, std::ios::binary);
    if (in && upTo > m_hashed)
        in.seekg(m_hashed);
    const std::optional<std::int64_t> read = in ? feed(m_stream, in, upTo - m_hashed) : std::nullopt;
    if (!read || m_hashed + *read != upTo) {
        reset();
        return false;
    }
    m_hashed = upTo;
    return true;
}

std::optional<std::string> PrefixHasher::finish(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto length = std::filesystem::file_size(file, ec);
    if (ec || static_cast<std::int64_t>(length) < m_hashed)
        return std::nullopt;
    if (static_cast<std::int64_t>(length) == m_hashed)
        return m_stream.finishHex();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(m_hashed);
    if (!in)
        return std::nullopt;
    if (!feed(m_stream, in, static_cast<std::int64_t>(length) - m_hashed))
        return std::nullopt;
    return m_stream.finishHex();
}

} // namespace cvn
