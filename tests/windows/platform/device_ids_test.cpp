// The device identifiers on Windows: the machine GUID from the registry as reg shows
// it, and the firmware UUID and system disk serial where the system gives them.
#include "platform/device_ids.h"

#include "platform/process.h"

#include <gtest/gtest.h>

namespace cvn::platform {
namespace {

TEST(WindowsDeviceIds, MachineGuidIsTheRegistryValue)
{
    const ProcessResult query =
        runProcess("reg", {"query", "HKLM\\SOFTWARE\\Microsoft\\Cryptography", "/v", "MachineGuid", "/reg:64"});
    ASSERT_EQ(query.exitCode, 0) << "this system has no MachineGuid";
    const std::optional<std::string> guid = machineGuid();
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->size(), 36u);
    EXPECT_NE(query.standardOutput.find(*guid), std::string::npos) << query.standardOutput;
}

TEST(WindowsDeviceIds, FirmwareUuidIsInTheUsualTextForm)
{
    const std::optional<std::string> uuid = firmwareUuid();
    if (!uuid)
        GTEST_SKIP() << "this system gives no SMBIOS table with a system UUID (GetSystemFirmwareTable)";
    ASSERT_EQ(uuid->size(), 36u);
    for (const std::size_t dash : {8u, 13u, 18u, 23u})
        EXPECT_EQ((*uuid)[dash], '-') << *uuid;
    EXPECT_EQ(uuid->find_first_not_of("0123456789abcdef-"), std::string::npos) << *uuid;
}

TEST(WindowsDeviceIds, SystemDiskSerialIsTrimmedTextOrNone)
{
    const std::optional<std::string> serial = systemDiskSerial();
    if (!serial)
        GTEST_SKIP() << "this system tells no serial of the disk that holds %SystemDrive% (DeviceIoControl)";
    EXPECT_FALSE(serial->empty());
    EXPECT_NE(serial->front(), ' ');
    EXPECT_NE(serial->back(), ' ');
}

} // namespace
} // namespace cvn::platform
