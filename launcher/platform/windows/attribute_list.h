#pragma once
// The attribute list of an extended process start (STARTUPINFOEXW), which names the
// only handles a child inherits. Windows only.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <vector>

namespace cvn::platform {

class AttributeList {
public:
    AttributeList() = default;
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    ~AttributeList()
    {
        if (m_list)
            ::DeleteProcThreadAttributeList(m_list);
    }

    // Room for count attributes; false when the system refuses.
    bool initialise(DWORD count)
    {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, count, 0, &size);
        m_storage.resize(size);
        m_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
        if (!::InitializeProcThreadAttributeList(m_list, count, 0, &size)) {
            m_list = nullptr;
            return false;
        }
        return true;
    }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return m_list; }

private:
    std::vector<std::byte> m_storage; // heap memory: aligned for any object
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

} // namespace cvn::platform
