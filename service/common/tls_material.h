#pragma once
// The service's TLS identity on loopback: a certificate authority of its own and a
// server certificate for 127.0.0.1 and localhost signed by it. Both are made on the
// first start and kept in the data folder; clients trust the CA file (the launcher
// through CVN_CA_FILE), so TLS stays verified without a public authority.

#include <filesystem>
#include <memory>

#include <openssl/x509.h>

#include "service/common/clock.h"
#include "service/common/crypto.h"

namespace cvn::service {

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Certificate = std::unique_ptr<X509, X509Free>;

struct TlsMaterial {
    Certificate serverCertificate;
    PKey serverKey;
    std::filesystem::path caFile; // PEM of the CA certificate
};

// Files in dir: "ca.pem", "ca.key", "server.pem", "server.key" (keys mode 0600).
// Missing files are created; a server certificate that expires within 30 days (or a
// CA that does) is made anew. Throws std::runtime_error on failure.
TlsMaterial loadOrCreateTls(const std::filesystem::path& dir, TimePoint now);

} // namespace cvn::service
