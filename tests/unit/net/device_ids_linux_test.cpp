/*
 * Checks how the Linux readers find the system disk's serial, the firmware UUID and the machine
 * id, using a made-up directory tree in place of "/". Each test fills a FakeRoot with the files
 * and links it needs and passes its path to the reader, so the host's own hardware plays no part.
 * For the serial the trail starts at the root mount in mountinfo, goes through sysfs to the whole
 * disk, and ends in the udev database or a sysfs serial file. The remaining cases break that trail
 * at different points and expect no value.
 */
#include "platform/linux/device_ids_linux.h"

#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace cvn::platform {
namespace {

namespace fs = std::filesystem;

// A fake system root: the files and sysfs links the readers follow.
class FakeRoot {
public:
    const fs::path& path() const { return m_dir.path(); }

    // Missing parent directories are created, and an existing file is replaced, which lets a test
    // change a value between two reads. The temporary stream closes at the end of its statement,
    // so the content is on disk before a reader opens it.
    void file(const std::string& absolute, const std::string& content) const
    {
        const fs::path target = at(absolute);
        fs::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << content;
    }
    // The target is stored as given and resolved from the link's own directory, as in real sysfs.
    // A relative target keeps the walk inside the fake tree, where an absolute one would lead to
    // the host's "/sys".
    void link(const std::string& absolute, const std::string& relativeTarget) const
    {
        const fs::path target = at(absolute);
        fs::create_directories(target.parent_path());
        fs::create_directory_symlink(relativeTarget, target);
    }
    void directory(const std::string& absolute) const { fs::create_directories(at(absolute)); }
    void rootMountedFrom(const std::string& deviceNumber, const std::string& source, const std::string& type) const
    {
        // The root mount sits between two others, so a reader has to select the line by its mount
        // point "/" and cannot just take the first one.
        file("/proc/self/mountinfo",
             "22 1 0:21 / /proc rw,nosuid shared:5 - proc proc rw\n"
             "26 1 " + deviceNumber + " / / rw,relatime shared:1 - " + type + " " + source + " rw\n"
             "27 26 0:23 / /run rw shared:6 - tmpfs tmpfs rw\n");
    }
    // A SATA disk "sda" (8:0) with partition "sda2" (8:2) under /sys/devices.
    void sataDisk() const
    {
        // The disk directory contains the partition directory, so the parent of "sda2" is the
        // disk. No serial is written here: each test adds its own udev record or leaves the disk
        // without one.
        const std::string disk = "/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda";
        directory(disk + "/device");
        file(disk + "/dev", "8:0\n");
        file(disk + "/sda2/dev", "8:2\n");
        file(disk + "/sda2/partition", "2\n");
        // The partition can be reached by number and by name, which serves both ways of
        // identifying the mounted device.
        link("/sys/dev/block/8:2", "../../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2");
        link("/sys/class/block/sda2", "../../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2");
        file("/dev/sda2", "");
    }

private:
    // The leading "/" has to be removed first: joining a path with an absolute one discards the
    // left side, and the helpers would then write to the real system.
    fs::path at(const std::string& absolute) const { return m_dir.path() / fs::path(absolute).relative_path(); }
    test::TempDir m_dir;
};

TEST(LinuxDeviceIds, DiskSerialOfAPartitionComesFromItsDiskInTheUdevDatabase)
{
    FakeRoot root;
    root.sataDisk();
    root.rootMountedFrom("8:2", "/dev/sda2", "ext4");
    // Both serial properties are present and the short one is expected, although the longer
    // ID_SERIAL comes first in the record.
    root.file("/run/udev/data/b8:0", "S:disk/by-id/ata-WDC\nE:ID_SERIAL=WDC_WD10EZEX_WD-WCC4N7XKJ2Z1\n"
                                     "E:ID_SERIAL_SHORT=WD-WCC4N7XKJ2Z1\nG:systemd\n");
    // A decoy under the partition's own number 8:2. Returning it would mean the reader never
    // stepped up from the partition to disk 8:0.
    root.file("/run/udev/data/b8:2", "E:ID_SERIAL_SHORT=PARTITION-NOT-DISK\n");
    EXPECT_EQ(linux_ids::systemDiskSerial(root.path()), "WD-WCC4N7XKJ2Z1");
}

TEST(LinuxDeviceIds, DiskSerialFollowsDeviceMapperToTheNvmeDisk)
{
    FakeRoot root;
    const std::string disk = "/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1";
    // This disk has no udev record, so the serial must come from sysfs, with the padding spaces
    // and line break trimmed.
    root.file(disk + "/device/serial", "  S4EWNX0R123456   \n");
    root.file(disk + "/nvme0n1p3/partition", "3\n");
    root.file("/sys/devices/virtual/block/dm-0/dev", "254:0\n");
    // From the slaves directory, four steps up lead to /sys/devices. The full trail is 254:0 to
    // dm-0, its slave nvme0n1p3, the parent nvme0n1, then device/serial.
    root.link("/sys/devices/virtual/block/dm-0/slaves/nvme0n1p3", "../../../../pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1/nvme0n1p3");
    root.link("/sys/dev/block/254:0", "../../devices/virtual/block/dm-0");
    root.rootMountedFrom("254:0", "/dev/mapper/vg-root", "ext4");
    EXPECT_EQ(linux_ids::systemDiskSerial(root.path()), "S4EWNX0R123456");
}

TEST(LinuxDeviceIds, DiskSerialFindsTheDeviceByNameWhenTheMountNumberIsAnonymous)
{
    // btrfs reports a device number of its own (0:35); the mount source names the partition.
    FakeRoot root;
    root.sataDisk();
    root.rootMountedFrom("0:35", "/dev/sda2", "btrfs");
    // Without ID_SERIAL_SHORT the longer ID_SERIAL is used as a whole, including the model name in
    // it.
    root.file("/run/udev/data/b8:0", "E:ID_SERIAL=Samsung_SSD_870_S5Y1NX0T\n");
    EXPECT_EQ(linux_ids::systemDiskSerial(root.path()), "Samsung_SSD_870_S5Y1NX0T");
}

TEST(LinuxDeviceIds, DiskSerialIsNoneWhenItCannotBeTraced)
{
    {
        FakeRoot root; // no mountinfo at all
        EXPECT_FALSE(linux_ids::systemDiskSerial(root.path()).has_value());
    }
    {
        FakeRoot root; // a container's overlay root
        // Neither clue helps here: 0:52 has no entry in the fake sysfs, and the source "overlay"
        // is not a device path.
        root.rootMountedFrom("0:52", "overlay", "overlay");
        EXPECT_FALSE(linux_ids::systemDiskSerial(root.path()).has_value());
    }
    {
        FakeRoot root; // the disk is known but has no serial anywhere
        root.sataDisk();
        root.rootMountedFrom("8:2", "/dev/sda2", "ext4");
        // A serial made of spaces counts as missing, and the model name is not taken in its place.
        root.file("/run/udev/data/b8:0", "E:ID_MODEL=QEMU_HARDDISK\nE:ID_SERIAL_SHORT=   \n");
        EXPECT_FALSE(linux_ids::systemDiskSerial(root.path()).has_value());
    }
    {
        FakeRoot root; // mountinfo without a root mount, and a malformed line
        // The first line does name "/" as its mount point but stops before the " - " separator
        // with the file system type and source. The second is complete but mounted on /run.
        root.file("/proc/self/mountinfo", "26 1 8:2 / / rw\n27 26 0:23 / /run rw - tmpfs tmpfs rw\n");
        EXPECT_FALSE(linux_ids::systemDiskSerial(root.path()).has_value());
    }
}

TEST(LinuxDeviceIds, FirmwareUuidAndMachineIdAreTrimmedFileContents)
{
    FakeRoot root;
    EXPECT_FALSE(linux_ids::firmwareUuid(root.path()).has_value());
    EXPECT_FALSE(linux_ids::machineId(root.path()).has_value());

    // The D-Bus copy is written first, while /etc/machine-id does not exist, to show that it
    // serves as the fallback. Once both exist, the one in /etc wins.
    root.file("/var/lib/dbus/machine-id", "1f2e3d4c5b6a79881f2e3d4c5b6a7988\n");
    EXPECT_EQ(linux_ids::machineId(root.path()), "1f2e3d4c5b6a79881f2e3d4c5b6a7988");
    root.file("/etc/machine-id", "6f1b2c4e9a0d4e57b7c12d3e4f5a6b7c\n");
    EXPECT_EQ(linux_ids::machineId(root.path()), "6f1b2c4e9a0d4e57b7c12d3e4f5a6b7c");

    root.file("/sys/class/dmi/id/product_uuid", "4c4c4544-0042-3510-8052-b4c04f384d32\n");
    EXPECT_EQ(linux_ids::firmwareUuid(root.path()), "4c4c4544-0042-3510-8052-b4c04f384d32");
    // A file that holds nothing but a line break gives no value, not an empty text.
    root.file("/sys/class/dmi/id/product_uuid", "\n");
    EXPECT_FALSE(linux_ids::firmwareUuid(root.path()).has_value());
}

} // namespace
} // namespace cvn::platform
