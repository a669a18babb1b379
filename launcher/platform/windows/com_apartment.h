#pragma once
// COM for the host's thread as a single-threaded apartment (what the shell's dialogs
// and the credential vault expect of the window's thread), for as long as the object
// lives. Windows only.

namespace cvn::platform {

class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // False when COM could not be set up (the thread was already another apartment).
    bool entered() const { return m_entered; }

private:
    bool m_entered = false;
};

} // namespace cvn::platform
