/*
 * Keeps one refresh token in the system keychain or in a file, behind the same coroutine
 * interface; makeTokenStore() picks between them by whether vaultDir is empty. Each keychain
 * operation builds a job on its own coroutine frame, lets finish() run it to its end, and only
 * then reads job.error(). Any of the three operations can set m_unavailable, and none clears it.
 */
#include "net/secure_token_store.h"

#include "core/build_settings.h"
#include "core/files.h"

#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>

#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace cvn {
namespace {

const QString kVaultService = QStringLiteral("CorvaneGames");
const QString kVaultKey = QStringLiteral("refreshToken");

bool noBackend(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented;
}

template <typename JobType>
QCoro::Task<void> finish(JobType& job)
{
    // The job is a local of the calling coroutine, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setKey(kVaultKey);
    // The wait is set up before start(), so that the finished signal already has a listener when
    // the job emits it.
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await finished;
}

} // namespace

QCoro::Task<VaultRead> KeychainTokenStore::read()
{
    QKeychain::ReadPasswordJob job(kVaultService);
    co_await finish(job);
    if (job.error() == QKeychain::NoError)
        co_return VaultRead{job.textData().toStdString(), false};
    // An empty vault is a normal answer: no token, but failed stays false.
    if (job.error() == QKeychain::EntryNotFound)
        co_return VaultRead{};
    m_unavailable = m_unavailable || noBackend(job.error());
    co_return VaultRead{std::nullopt, true};
}

QCoro::Task<bool> KeychainTokenStore::write(std::string token)
{
    QKeychain::WritePasswordJob job(kVaultService);
    job.setTextData(QString::fromStdString(token));
    co_await finish(job);
    m_unavailable = m_unavailable || noBackend(job.error());
    co_return job.error() == QKeychain::NoError;
}

QCoro::Task<bool> KeychainTokenStore::remove()
{
    QKeychain::DeletePasswordJob job(kVaultService);
    co_await finish(job);
    m_unavailable = m_unavailable || noBackend(job.error());
    co_return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

FileTokenStore::FileTokenStore(std::filesystem::path folder) : m_file(std::move(folder) / "refreshToken") {}

QCoro::Task<VaultRead> FileTokenStore::read()
{
    std::error_code ec;
    // exists() gives false both for a missing file and for a failed check; ec tells them apart, so
    // only the latter counts as a failed read.
    if (!std::filesystem::exists(m_file, ec))
        co_return VaultRead{std::nullopt, bool(ec)};
    auto content = readWholeFile(m_file);
    if (!content)
        co_return VaultRead{std::nullopt, true};
    co_return VaultRead{std::move(*content), false};
}

QCoro::Task<bool> FileTokenStore::write(std::string token)
{
    // The folder is the owner's alone, so the token is never readable by others,
    // not even between its write and the rename.
    std::error_code ec;
    std::filesystem::create_directories(m_file.parent_path(), ec);
    std::filesystem::permissions(m_file.parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    const bool written = writeFileAtomically(m_file, token).ok;
#ifndef _WIN32
    if (written)
        ::chmod(m_file.c_str(), S_IRUSR | S_IWUSR);
#endif
    co_return written;
}

QCoro::Task<bool> FileTokenStore::remove()
{
    std::error_code ec;
    std::filesystem::remove(m_file, ec);
    // Removing a file that is not there leaves ec clear, so it answers true.
    co_return !ec;
}

std::unique_ptr<SecureTokenStore> makeTokenStore()
{
    const std::string& folder = buildSettings().vaultDir;
    if (!folder.empty())
        return std::make_unique<FileTokenStore>(folder);
    return std::make_unique<KeychainTokenStore>();
}

} // namespace cvn
