#include "install/prefix_hasher.h"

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

std::optional<std::string> PrefixHasher::finish(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto length = std::filesystem::file_size(file, ec);
    if (ec || static_cast<std::int64_t>(length) < m_hashed)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(m_hashed);
    if (!in)
        return std::nullopt;
    std::string buffer(1 << 20, '\0');
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        m_stream.add(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (!in.eof())
        return std::nullopt;
    return m_stream.finishHex();
}

} // namespace cvn
