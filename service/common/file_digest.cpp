/*
 * Reads files in large pieces and feeds each piece to a whole-file SHA-256 and, if asked, to a
 * block list builder, so both results come from the same bytes. The builder cuts the pieces at
 * block borders and carries a half-filled block over to the next piece. digestFiles spreads many
 * files over threads that draw from one shared counter and write to separate result slots. A file
 * that fails is recorded in its own outcome and does not stop the others.
 */
#include "service/common/file_digest.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "service/common/crypto.h"

namespace cvn::service {
namespace {

// Each digestFile call allocates one buffer of this size, so memory use in digestFiles grows with
// the number of workers.
constexpr std::size_t kReadSize = 4 * 1024 * 1024;

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// One context reused for many digests. After finishHex it must be restarted before the next
// update, because a finalised context takes no more data.
class Sha256 {
public:
    Sha256() : m_ctx(EVP_MD_CTX_new()) { restart(); }
    void restart()
    {
        if (!m_ctx || EVP_DigestInit_ex(m_ctx.get(), EVP_sha256(), nullptr) != 1)
            throw CryptoError("SHA-256 failed");
    }
    void update(const char* data, std::size_t size)
    {
        if (EVP_DigestUpdate(m_ctx.get(), data, size) != 1)
            throw CryptoError("SHA-256 failed");
    }
    std::string finishHex()
    {
        unsigned char digest[32];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(m_ctx.get(), digest, &length) != 1 || length != 32)
            throw CryptoError("SHA-256 failed");
        return hexLower(std::string_view(reinterpret_cast<const char*>(digest), length));
    }

private:
    MdCtx m_ctx;
};

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

// Fills from the right and keeps leading zeros, so records stay a fixed width: 0x1A becomes
// "0000001a".
std::string hex8(std::uint32_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        out[std::size_t(i)] = kDigits[value & 15];
    return out;
}

// Per-block state while a file streams past in pieces that need not align with blocks.
class BlockListBuilder {
public:
    // blockSize must be above zero, or update would take 0 bytes per round and never finish;
    // digestFile creates a builder only in that case.
    explicit BlockListBuilder(std::int64_t blockSize) : m_blockSize(blockSize) {}

    void update(const char* data, std::size_t size)
    {
        while (size > 0) {
            // Takes what the open block still lacks, or less if the piece ends first. With blocks
            // of 10 and two pieces of 7, the rounds take 7, then 3 to close the block, then 4.
            const std::size_t take = std::min<std::size_t>(size, std::size_t(m_blockSize - m_filled));
            m_weak = rollingHash(std::string_view(data, take), m_weak);
            m_sha.update(data, take);
            m_filled += std::int64_t(take);
            data += take;
            size -= take;
            if (m_filled == m_blockSize)
                closeBlock();
        }
    }

    // Closes a shorter last block, if there is one. A file that ends on a block border gets no
    // extra record, and an empty file gets an empty list. The records are moved out, so the
    // builder is spent afterwards.
    std::string finish()
    {
        if (m_filled > 0)
            closeBlock();
        return std::move(m_records);
    }

private:
    void closeBlock()
    {
        m_records += hex8(std::uint32_t(m_weak >> 32));
        m_records += m_sha.finishHex().substr(0, 16);
        // Both hashes and the fill count start over together, so that a record depends on its own
        // block alone.
        m_sha.restart();
        m_weak = 0;
        m_filled = 0;
    }

    std::int64_t m_blockSize;
    std::int64_t m_filled = 0;
    std::uint64_t m_weak = 0;
    Sha256 m_sha;
    std::string m_records;
};

} // namespace

std::uint64_t rollingHash(std::string_view bytes, std::uint64_t h)
{
    // Eight bytes per step: h * P^8 + (b0 P^7 + ... + b6 P + b7) is the same sum as eight
    // single steps, with one dependent multiply instead of eight.
    constexpr std::uint64_t p1 = kRollingHashPrime, p2 = p1 * p1, p3 = p2 * p1, p4 = p2 * p2;
    // The powers wrap modulo 2^64 just as single steps would, so the wrapped result is identical.
    constexpr std::uint64_t p5 = p4 * p1, p6 = p4 * p2, p7 = p4 * p3, p8 = p4 * p4;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8)
        h = h * p8 + ((b[i] * p7 + b[i + 1] * p6) + (b[i + 2] * p5 + b[i + 3] * p4)) +
            ((b[i + 4] * p3 + b[i + 5] * p2) + (b[i + 6] * p1 + b[i + 7]));
    // The up to seven bytes left over go one at a time, which also lets a caller split the input
    // anywhere and pass h on.
    for (; i < bytes.size(); ++i)
        h = h * p1 + b[i];
    return h;
}

FileDigest digestFile(const std::filesystem::path& path, std::int64_t blockSize)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(path.string() + ": cannot open: " + std::strerror(errno));
    // From here the descriptor is closed on return and on each throw below.
    FileCloser closer{fd};
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<char[]> buffer(new char[kReadSize]);
    Sha256 whole;
    std::unique_ptr<BlockListBuilder> blocks;
    if (blockSize > 0)
        blocks = std::make_unique<BlockListBuilder>(blockSize);
    FileDigest digest;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kReadSize);
        if (got < 0) {
            // A signal interrupted the read before any data arrived, so it is simply tried again.
            if (errno == EINTR)
                continue;
            throw std::runtime_error(path.string() + ": cannot read: " + std::strerror(errno));
        }
        if (got == 0)
            break;
        whole.update(buffer.get(), std::size_t(got));
        if (blocks)
            blocks->update(buffer.get(), std::size_t(got));
        digest.size += got;
    }
    digest.sha256 = whole.finishHex();
    if (blocks)
        digest.blockHashes = blocks->finish();
    return digest;
}

std::vector<DigestOutcome> digestFiles(const std::vector<DigestJob>& jobs, unsigned workers)
{
    std::vector<std::int64_t> sizes(jobs.size(), 0);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        std::error_code error;
        const auto size = std::filesystem::file_size(jobs[i].path, error);
        // An unreadable size counts as 0 and puts the file last; the error to report comes from
        // digestFile itself.
        sizes[i] = error ? 0 : std::int64_t(size);
    }
    // Largest first, so the long files start early and the workers end together.
    std::vector<std::size_t> order(jobs.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indexes, not jobs, so results can keep the jobs' order: sizes 10, 500, 30 give the
    // order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });

    // Sized before the threads start and not resized later, so workers can write to different
    // elements without a lock.
    std::vector<DigestOutcome> outcomes(jobs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // fetch_add hands each position to one worker; the loop ends once the counter has passed
        // the last job.
        for (std::size_t taken; (taken = next.fetch_add(1)) < order.size();) {
            const std::size_t index = order[taken];
            try {
                outcomes[index].digest = digestFile(jobs[index].path, jobs[index].blockSize);
            } catch (const std::exception& e) {
                // An exception that left a thread's function would end the process, so it is kept
                // as text for this job.
                outcomes[index].error = e.what();
            }
        }
    };
    // hardware_concurrency may answer 0 when the count is unknown.
    if (workers == 0)
        workers = std::max(1u, std::thread::hardware_concurrency());
    workers = unsigned(std::min<std::size_t>(workers, std::max<std::size_t>(1, jobs.size())));
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread does a share of the work itself.
    for (unsigned i = 1; i < workers; ++i)
        threads.emplace_back(work);
    work();
    // The threads use local variables by reference, so they must all end before this function
    // returns.
    for (std::thread& thread : threads)
        thread.join();
    return outcomes;
}

} // namespace cvn::service
