#pragma once
// Salted scrypt password hashes. The encoded form carries its own cost, so the cost of
// new hashes can rise without making stored ones unreadable:
//   "scrypt$<log2 N>$<r>$<p>$<salt, base64>$<hash, base64>"

#include <cstdint>
#include <string>
#include <string_view>

namespace cvn::service {

struct ScryptCost {
    int log2N = 15; // N = 32768: 32 MiB and some tens of milliseconds per hash
    std::uint64_t r = 8;
    std::uint64_t p = 1;
};

std::string hashPassword(std::string_view password, ScryptCost cost = {});

// True when password matches encoded; false for a wrong password and for an encoded
// text that is malformed or asks for an unreasonable cost. The final comparison is in
// constant time.
bool verifyPassword(std::string_view password, std::string_view encoded);

// A hash of a password nobody knows, for checking a sign-in of an unknown e-mail in
// the same time as a known one.
const std::string& decoyPasswordHash();

} // namespace cvn::service
