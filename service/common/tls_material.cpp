/*
 * Keeps a small certificate chain on disk: a self-signed authority and a server certificate for
 * localhost signed by it. loadOrCreateTls loads the keys and certificates, asks usable whether a
 * pair can go on serving, and calls makeCertificate and writeCertificate where it cannot. The
 * authority is settled first, because a new one forces a new server certificate. Failures to build
 * or write end as std::runtime_error through require, while a certificate that cannot be read is
 * made anew.
 */
#include "service/common/tls_material.h"

#include <stdexcept>
#include <string>

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "service/common/key_files.h"

namespace cvn::service {
namespace fs = std::filesystem;
namespace {

constexpr long kCaDays = 3650;
constexpr long kServerDays = 397;
// 2,592,000 seconds. A server certificate of 397 days is thus replaced by the first call that
// finds it about 367 days old.
constexpr std::int64_t kRenewBeforeSeconds = 30 * 86400;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

void require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("TLS certificate: ") + what);
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    // The context gives "hash" and "keyid:always" access to the keys of cert and issuer, so cert
    // needs its public key before this is called.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    require(ext != nullptr, "cannot build an extension");
    const int added = X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so ext is freed either way, and before the check so that a throw
    // does not leak it.
    X509_EXTENSION_free(ext);
    require(added == 1, "cannot add an extension");
}

void setName(X509_NAME* name, const char* commonName)
{
    require(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>("cvn-service"), -1, -1, 0) == 1
                && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                              reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1,
            "cannot set a name");
}

// A null issuer asks for an authority that signs itself with key; otherwise issuer and issuerKey
// belong together and the result is a server certificate.
Certificate makeCertificate(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, const char* commonName, long days,
                            TimePoint now)
{
    Certificate cert(X509_new());
    require(cert != nullptr, "out of memory");
    // The encoding counts from 0: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    // A random 159-bit serial, as certificate profiles ask.
    BIGNUM* serial = BN_new();
    require(serial && BN_rand(serial, 159, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1
                && BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get())) != nullptr,
            "cannot set a serial number");
    BN_free(serial);
    // Starting an hour back lets clients whose clocks run slightly behind accept the certificate.
    // The end counts from the same start, so 397 days end one hour short of 397 days from now.
    std::time_t start = std::time_t(unixSeconds(now) - 3600);
    require(X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, 0, &start) != nullptr
                && X509_time_adj_ex(X509_getm_notAfter(cert.get()), int(days), 0, &start) != nullptr,
            "cannot set the validity");
    setName(X509_get_subject_name(cert.get()), commonName);
    // For an authority the issuer name is copied from its own subject, so setName has to come
    // first.
    X509* signer = issuer ? issuer : cert.get();
    require(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1
                && X509_set_pubkey(cert.get(), key) == 1,
            "cannot set the issuer or key");
    // The authority needs this identifier too: "keyid:always" below copies it from the issuer and
    // fails if there is none.
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        // Clients match the host they dial against this list, so another address, such as ::1,
        // fails verification.
        addExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    } else {
        // pathlen:0 lets the authority sign server certificates but no further authorities.
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers all fields set above. X509_sign answers the
    // signature's length, hence > 0 and not == 1.
    require(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "cannot sign");
    return cert;
}

Certificate readCertificate(const fs::path& path)
{
    Bio bio(BIO_new_file(path.c_str(), "r"));
    // A file that does not open or parse gives null, which usable rejects, so a damaged
    // certificate leads to a new one.
    return Certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

void writeCertificate(const fs::path& path, X509* cert)
{
    Bio bio(BIO_new(BIO_s_mem()));
    require(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "cannot encode a certificate");
    char* data = nullptr;
    // data points into the BIO's own buffer, without a closing NUL, and is valid only while bio
    // lives.
    const long size = BIO_get_mem_data(bio.get(), &data);
    // Certificates are public; the owner-only writer is simply the atomic one at hand.
    writeOwnerOnlyFile(path, std::string_view(data, std::size_t(size)));
    // Widens the file to 0644 so that clients running under other accounts can read it.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// Usable: present, matching its key, and valid for at least the renewal margin.
bool usable(X509* cert, EVP_PKEY* key, TimePoint now)
{
    if (!cert || X509_check_private_key(cert, key) != 1)
        return false;
    std::time_t margin = std::time_t(unixSeconds(now) + kRenewBeforeSeconds);
    std::time_t current = std::time_t(unixSeconds(now));
    // X509_cmp_time answers 0 for a time it cannot read, so both strict comparisons refuse such a
    // certificate. With 29 days left the first one fails, with 31 it holds.
    return X509_cmp_time(X509_get0_notAfter(cert), &margin) > 0
        && X509_cmp_time(X509_get0_notBefore(cert), &current) < 0;
}

} // namespace

TlsMaterial loadOrCreateTls(const fs::path& dir, TimePoint now)
{
    const fs::path caFile = dir / "ca.pem";
    const fs::path serverFile = dir / "server.pem";
    PKey caKey = loadOrCreatePrivateKey(dir / "ca.key", EVP_PKEY_EC);
    Certificate ca = fs::exists(caFile) ? readCertificate(caFile) : nullptr;
    bool newCa = false;
    if (!usable(ca.get(), caKey.get(), now)) {
        ca = makeCertificate(caKey.get(), nullptr, nullptr, "cvn-service local CA", kCaDays, now);
        writeCertificate(caFile, ca.get());
        newCa = true;
    }
    PKey serverKey = loadOrCreatePrivateKey(dir / "server.key", EVP_PKEY_EC);
    Certificate server = fs::exists(serverFile) ? readCertificate(serverFile) : nullptr;
    // Checks the signature alone, not dates or names. It catches an old server.pem left behind
    // when an earlier run stopped after replacing the authority and its key: newCa is false by
    // then.
    const bool signedByCa = server && X509_verify(server.get(), caKey.get()) == 1;
    if (newCa || !signedByCa || !usable(server.get(), serverKey.get(), now)) {
        server = makeCertificate(serverKey.get(), ca.get(), caKey.get(), "localhost", kServerDays, now);
        writeCertificate(serverFile, server.get());
    }
    return TlsMaterial{std::move(server), std::move(serverKey), caFile};
}

} // namespace cvn::service
