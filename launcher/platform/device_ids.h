#pragma once
// The hardware and system identifiers the device fingerprint is built from. Each
// answers the raw text, or none when it cannot be read; no failure escapes. The calls
// block on device, firmware and registry reads.
//   Windows: the SMBIOS System Information UUID (GetSystemFirmwareTable), the serial
//            of the physical disk that holds %SystemDrive% (DeviceIoControl), and the
//            registry value HKLM\SOFTWARE\Microsoft\Cryptography\MachineGuid.
//   Linux:   /sys/class/dmi/id/product_uuid (readable by root only on most systems),
//            the serial of the disk that holds "/", and /etc/machine-id.
// Kernel32 and advapi32 functions are bound at run time on Windows.

#include <optional>
#include <string>

namespace cvn::platform {

std::optional<std::string> firmwareUuid();
std::optional<std::string> systemDiskSerial();
std::optional<std::string> machineGuid();

} // namespace cvn::platform
