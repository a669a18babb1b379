#pragma once
// A fresh certificate authority of the test's own and a server certificate it
// signed for 127.0.0.1 and "localhost", for in-process HTTPS servers. A client
// trusts the server only when given caFile().

#include "support/temp_dir.h"

#include <filesystem>
#include <memory>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace cvn::test {

class TestCertificates {
public:
    TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    X509* serverCertificate() const { return m_serverCertificate.get(); }
    EVP_PKEY* serverKey() const { return m_serverKey.get(); }
    // PEM file of the authority.
    const std::filesystem::path& caFile() const { return m_caFile; }

private:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    struct CertificateDeleter {
        void operator()(X509* certificate) const { X509_free(certificate); }
    };
    using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
    using Certificate = std::unique_ptr<X509, CertificateDeleter>;

    static Key newKey();
    // issuer and issuerKey null: a self-signed authority.
    static Certificate newCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                                      long serial);

    TempDir m_folder;
    Key m_caKey;
    Certificate m_caCertificate;
    Key m_serverKey;
    Certificate m_serverCertificate;
    std::filesystem::path m_caFile;
};

} // namespace cvn::test
