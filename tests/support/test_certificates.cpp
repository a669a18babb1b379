/*
 * Builds an authority and a server certificate signed by it with OpenSSL, all in the constructor.
 * Each certificate gets a fresh P-256 key of its own, then its fields, extensions and signature.
 * The authority has to come first, since the server's certificate takes its issuer name and key
 * identifier from it and is signed with its key. Only the authority's certificate is written to
 * disk, as PEM in the object's temporary folder.
 */
#include "support/test_certificates.h"

#include <stdexcept>
#include <string>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace cvn::test {
namespace {

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    // The context names issuer and subject so that "hash" and "keyid" can be worked out from them;
    // the subject's public key must therefore be set before extensions are added.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    // Position -1 appends. The certificate keeps a copy, so the extension is still freed here.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

void writePem(const std::filesystem::path& path, X509* certificate)
{
    BIO* file = BIO_new_file(path.string().c_str(), "w");
    check(file != nullptr, "writing the authority");
    PEM_write_bio_X509(file, certificate);
    BIO_free(file);
}

} // namespace

TestCertificates::Key TestCertificates::newKey()
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key generation");
    return key;
}

TestCertificates::Certificate TestCertificates::newCertificate(EVP_PKEY* key, const char* commonName, X509* issuer,
                                                               EVP_PKEY* issuerKey, long serial)
{
    Certificate certificate(X509_new());
    X509* c = certificate.get();
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Starting an hour back tolerates small clock differences; the end lies 7 * 24 * 3600 = 604800
    // seconds ahead.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 7 * 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    const bool selfSigned = issuer == nullptr;
    X509_set_issuer_name(c, selfSigned ? name : X509_get_subject_name(issuer));
    X509* signer = selfSigned ? c : issuer;
    if (selfSigned) {
        addExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(c, signer, NID_subject_key_identifier, "hash");
    } else {
        addExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(c, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(c, signer, NID_ext_key_usage, "serverAuth");
        // Host checks go by this list, so a URL may use either the address or the name.
        addExtension(c, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(c, signer, NID_authority_key_identifier, "keyid");
    }
    // The signature covers everything set above, so no field may change after it. X509_sign
    // returns the signature's length, or 0 on failure.
    check(X509_sign(c, selfSigned ? key : issuerKey, EVP_sha256()) > 0, "signing");
    return certificate;
}

TestCertificates::TestCertificates()
{
    m_caKey = newKey();
    m_caCertificate = newCertificate(m_caKey.get(), "cvn test authority", nullptr, nullptr, 1);
    m_serverKey = newKey();
    m_serverCertificate = newCertificate(m_serverKey.get(), "127.0.0.1", m_caCertificate.get(), m_caKey.get(), 2);
    m_caFile = m_folder / "ca.pem";
    writePem(m_caFile, m_caCertificate.get());
}

} // namespace cvn::test
