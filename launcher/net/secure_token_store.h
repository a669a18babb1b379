#pragma once
// The secure credential vault holding at most one value: the refresh token of a
// player who asked to be remembered, under the key "refreshToken".
//   KeychainTokenStore: the system vault (Windows Credential Manager, the Secret
//     Service on Linux). A Linux desktop without a Secret Service has no vault:
//     the store then says so (unavailable()) and nothing is remembered.
//   FileTokenStore: a file in a folder, for tests and the demo only (development
//     builds with CVN_VAULT_DIR).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

inline constexpr const char* kRememberUnavailableText =
    "Remember me is unavailable: this computer has no secure credential store, so you will need to "
    "sign in again next time.";

struct VaultRead {
    std::optional<std::string> token; // none: nothing stored, or the read failed
    bool failed = false;              // the vault could not be read
};

class SecureTokenStore {
public:
    virtual ~SecureTokenStore() = default;
    virtual QCoro::Task<VaultRead> read() = 0;
    virtual QCoro::Task<bool> write(std::string token) = 0; // true when stored
    virtual QCoro::Task<bool> remove() = 0;                 // true when gone (or never there)
    // True once the store has found that this system has no vault at all.
    virtual bool unavailable() const = 0;
};

class KeychainTokenStore final : public SecureTokenStore {
public:
    QCoro::Task<VaultRead> read() override;
    QCoro::Task<bool> write(std::string token) override;
    QCoro::Task<bool> remove() override;
    bool unavailable() const override { return m_unavailable; }

private:
    bool m_unavailable = false;
};

class FileTokenStore final : public SecureTokenStore {
public:
    explicit FileTokenStore(std::filesystem::path folder);
    QCoro::Task<VaultRead> read() override;
    QCoro::Task<bool> write(std::string token) override;
    QCoro::Task<bool> remove() override;
    bool unavailable() const override { return false; }

private:
    std::filesystem::path m_file;
};

// The file store when a development build names CVN_VAULT_DIR, else the system vault.
std::unique_ptr<SecureTokenStore> makeTokenStore();

} // namespace cvn
