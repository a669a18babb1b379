/*
 * Keeps emptied string buffers for reuse, handing out the latest one first and dropping those
 * beyond m_keep.
 */
#include "net/buffer_pool.h"

namespace cvn {

std::string BufferPool::take()
{
    if (m_spare.empty())
        return {};
    std::string buffer = std::move(m_spare.back());
    m_spare.pop_back();
    return buffer;
}

void BufferPool::giveBack(std::string buffer)
{
    if (buffer.capacity() == 0 || m_spare.size() >= m_keep)
        return;
    buffer.clear();
    m_spare.push_back(std::move(buffer));
}

} // namespace cvn
