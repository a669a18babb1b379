#pragma once
// The Linux identifier readers, rooted at a folder ("/" in the running launcher) so
// that tests can lay out the files they read: /sys, /proc/self/mountinfo,
// /run/udev/data and /etc.

#include <filesystem>
#include <optional>
#include <string>

namespace cvn::platform::linux_ids {

// root/sys/class/dmi/id/product_uuid, trimmed.
std::optional<std::string> firmwareUuid(const std::filesystem::path& root);

// The serial of the disk that holds the root file system. The mount of "/" in
// root/proc/self/mountinfo names the block device (by number, else by its /dev path);
// its sysfs node is followed through device-mapper layers ("slaves") and from a
// partition to its disk, whose serial is read from sysfs ("device/serial", "serial")
// or from the udev database ("ID_SERIAL_SHORT", then "ID_SERIAL").
std::optional<std::string> systemDiskSerial(const std::filesystem::path& root);

// root/etc/machine-id (else root/var/lib/dbus/machine-id), trimmed.
std::optional<std::string> machineId(const std::filesystem::path& root);

} // namespace cvn::platform::linux_ids
