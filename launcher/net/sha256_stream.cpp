#include "net/sha256_stream.h"

#include "core/paths.h"
#include "net/crypto.h"

#include <fstream>
#include <stdexcept>
#include <utility>

#include <openssl/evp.h>

namespace cvn {

Sha256Stream::Sha256Stream() : m_context(EVP_MD_CTX_new())
{
    if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed here;
        // freeing null is harmless.
        EVP_MD_CTX_free(m_context);
        throw std::runtime_error("SHA-256 is not available");
    }
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(m_context); }

Sha256Stream::Sha256Stream(Sha256Stream&& other) noexcept : m_context(std::exchange(other.m_context, nullptr)) {}

Sha256Stream& Sha256Stream::operator=(Sha256Stream&& other) noexcept
{
    if (this != &other) {
        EVP_MD_CTX_free(m_context);
        m_context = std::exchange(other.m_context, nullptr);
    }
    return *this;
}

void Sha256Stream::add(std::string_view bytes)
{
    if (EVP_DigestUpdate(m_context, bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("SHA-256 failed");
}

std::string Sha256Stream::finishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context, digest, &length) != 1)
        throw std::runtime_error("SHA-256 failed");
    return lowerHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::optional<std::string> sha256HexOfFile(const std::string& utf8Path, const std::function<bool()>& stopped)
{
    std::ifstream in(pathFromUtf8(utf8Path), std::ios::binary);
    if (!in)
        return std::nullopt;
    Sha256Stream hash;
    std::string buffer(1 << 16, '\0');
    while (in) {
        if (stopped && stopped())
            return std::nullopt;
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        hash.add(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (!in.eof())
        return std::nullopt;
    return hash.finishHex();
}

} // namespace cvn
