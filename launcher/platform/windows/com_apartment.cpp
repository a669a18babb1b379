#include "platform/windows/com_apartment.h"

#include <objbase.h>

namespace cvn::platform {

ComApartment::ComApartment() : m_entered(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment()
{
    if (m_entered)
        ::CoUninitialize();
}

} // namespace cvn::platform
