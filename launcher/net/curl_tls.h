#pragma once
// Trusting extra certificate authorities in addition to the system's: the PEM file
// is read once per client, and every TLS connection adds its certificates to the
// trust store libcurl has already filled from the system bundle.

#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>

struct x509_st;

namespace cvn {

class ExtraAuthorities {
public:
    // Every certificate of the PEM file at path. Answers none, with the reason in
    // error, when the file cannot be read or holds no certificate.
    static std::shared_ptr<const ExtraAuthorities> load(const std::string& path, std::string* error);

    ~ExtraAuthorities();
    ExtraAuthorities(const ExtraAuthorities&) = delete;
    ExtraAuthorities& operator=(const ExtraAuthorities&) = delete;

    // Makes the handle's connections trust these authorities too. The object must
    // outlive the handle. Answers false when libcurl's TLS back end cannot do it.
    bool applyTo(CURL* easy) const;

private:
    ExtraAuthorities() = default;
    static CURLcode addToStore(CURL* easy, void* sslContext, void* self);

    std::vector<x509_st*> m_certificates;
};

} // namespace cvn
