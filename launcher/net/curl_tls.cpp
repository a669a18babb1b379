#include "net/curl_tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace cvn {

std::shared_ptr<const ExtraAuthorities> ExtraAuthorities::load(const std::string& path, std::string* error)
{
    BIO* file = BIO_new_file(path.c_str(), "r");
    if (!file) {
        if (error)
            *error = "cannot read " + path;
        ERR_clear_error();
        return nullptr;
    }
    std::shared_ptr<ExtraAuthorities> authorities(new ExtraAuthorities);
    while (X509* certificate = PEM_read_bio_X509(file, nullptr, nullptr, nullptr))
        authorities->m_certificates.push_back(certificate);
    BIO_free(file);
    // The loop ends on the "no more PEM blocks" error; it is not a failure.
    ERR_clear_error();
    if (authorities->m_certificates.empty()) {
        if (error)
            *error = "no certificate in " + path;
        return nullptr;
    }
    return authorities;
}

ExtraAuthorities::~ExtraAuthorities()
{
    for (X509* certificate : m_certificates)
        X509_free(certificate);
}

bool ExtraAuthorities::applyTo(CURL* easy) const
{
    // libcurl keeps the store it built from the system bundle for the later
    // connections of the same multi handle (one client), so the certificates may be
    // added to a store that already holds them; OpenSSL accepts that.
    return curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &ExtraAuthorities::addToStore) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, const_cast<ExtraAuthorities*>(this)) == CURLE_OK;
}

CURLcode ExtraAuthorities::addToStore(CURL*, void* sslContext, void* self)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store)
        return CURLE_SSL_CERTPROBLEM;
    for (X509* certificate : static_cast<const ExtraAuthorities*>(self)->m_certificates) {
        if (X509_STORE_add_cert(store, certificate) != 1)
            return CURLE_SSL_CERTPROBLEM;
    }
    return CURLE_OK;
}

} // namespace cvn
