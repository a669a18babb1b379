/*
 * Reads three machine identifiers from system text files, each answered as trimmed text or none.
 * The disk serial takes the longest path: the mount table gives the root file system's device,
 * that leads to a sysfs node, the node is followed down to a disk, and the disk's serial is looked
 * up. A step that finds nothing ends the search with none. The functions at the end run the same
 * readers on the real root.
 */
#include "platform/linux/device_ids_linux.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/device_ids.h"

namespace cvn::platform {
namespace linux_ids {
namespace {

namespace fs = std::filesystem;

// Longer files are cut at 1 MiB, not refused.
constexpr std::size_t kMaxFileSize = 1 << 20;
constexpr int kMaxStackedDevices = 8;
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

std::optional<std::string> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content;
    // The buffer has a fixed size because files under /proc and /sys do not report their true
    // length; it is cut to the bytes read afterwards.
    content.resize(kMaxFileSize);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    // Reaching the end early sets the fail and end flags, not bad, so a short file is still a
    // success.
    if (in.bad())
        return std::nullopt;
    content.resize(static_cast<std::size_t>(in.gcount()));
    return content;
}

std::optional<std::string> trimmedFile(const fs::path& path)
{
    const std::optional<std::string> content = readFile(path);
    if (!content)
        return std::nullopt;
    const std::size_t first = content->find_first_not_of(kWhiteSpace);
    // A blank file counts as having no value, which lets callers go on to their next source.
    if (first == std::string::npos)
        return std::nullopt;
    return content->substr(first, content->find_last_not_of(kWhiteSpace) - first + 1);
}

// A path inside root for an absolute system path.
fs::path under(const fs::path& root, std::string_view absolute)
{
    // Joining an absolute path would discard root, so the leading slash is dropped first.
    return root / fs::path(absolute).relative_path();
}

struct RootMount {
    std::string deviceNumber; // "major:minor"
    std::string source;       // "/dev/sda2", "/dev/mapper/root", "overlay", ...
};

// mountinfo lines: id parent major:minor root mount-point options [optional...] - type source super-options.
// The last mount of "/" is the one in force.
std::optional<RootMount> rootMount(const std::string& mountinfo)
{
    std::optional<RootMount> found;
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        const std::vector<std::string> fields{std::istream_iterator<std::string>(words),
                                              std::istream_iterator<std::string>()};
        // Field 4 is the mount point; the size test also keeps begin() + 5 below within the list.
        if (fields.size() < 5 || fields[4] != "/")
            continue;
        // The number of optional fields varies, so the source is found from the "-". In "25 1 8:2
        // / / rw shared:1 - ext4 /dev/sda2 rw" the device is 8:2 and the source, two fields after
        // the dash, is /dev/sda2.
        const auto separator = std::find(fields.begin() + 5, fields.end(), "-");
        // The dash, type and source must all be there; without a dash the distance is 0 and the
        // line is skipped.
        if (std::distance(separator, fields.end()) < 3)
            continue;
        found = RootMount{fields[2], *(separator + 2)};
    }
    return found;
}

// The sysfs node of the root file system's block device.
std::optional<fs::path> rootBlockNode(const fs::path& root, const RootMount& mount)
{
    std::error_code ec;
    const fs::path byNumber = under(root, "/sys/dev/block") / mount.deviceNumber;
    if (fs::exists(byNumber, ec))
        return byNumber;
    // File systems such as btrfs report an anonymous device number; the source names the device.
    if (!mount.source.starts_with("/dev/"))
        return std::nullopt;
    // Names such as /dev/mapper/root are usually links to the kernel's name, for example dm-0, and
    // /sys/class/block lists devices by that name.
    const fs::path device = fs::canonical(under(root, mount.source), ec);
    if (ec)
        return std::nullopt;
    const fs::path byName = under(root, "/sys/class/block") / device.filename();
    if (fs::exists(byName, ec))
        return byName;
    return std::nullopt;
}

// From a partition or a device-mapper volume down to the disk it lives on.
std::optional<fs::path> diskNode(fs::path node)
{
    std::error_code ec;
    // Examines at most 8 nodes, so an endless or very deep stack ends with none.
    for (int depth = 0; depth < kMaxStackedDevices; ++depth) {
        // Sysfs entries here are links; resolving them gives the real device path, in which a
        // partition lies inside its disk's folder. The parent_path step below depends on this.
        node = fs::canonical(node, ec);
        if (ec)
            return std::nullopt;
        std::vector<fs::path> lower;
        // A node without a "slaves" folder gives an empty list, which means nothing lies beneath
        // it.
        for (const auto& entry : fs::directory_iterator(node / "slaves", ec))
            lower.push_back(entry.path());
        if (!lower.empty()) {
            // Folder order is unspecified, so the smallest path is taken to give the same disk
            // each time when a volume spans several.
            node = *std::min_element(lower.begin(), lower.end());
            continue;
        }
        // From dm-0 over sda2, the second pass stands at .../sda/sda2, finds "partition" there and
        // answers .../sda.
        if (fs::exists(node / "partition", ec))
            return node.parent_path();
        return node;
    }
    return std::nullopt;
}

std::optional<std::string> udevProperty(const std::string& database, std::string_view name)
{
    // The "=" is part of the prefix, so a search for ID_SERIAL does not match ID_SERIAL_SHORT.
    const std::string prefix = "E:" + std::string(name) + "=";
    std::istringstream lines(database);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with(prefix)) {
            std::string value = line.substr(prefix.size());
            const std::size_t first = value.find_first_not_of(kWhiteSpace);
            // A blank value is passed over and the search goes on with later lines.
            if (first != std::string::npos)
                return value.substr(first, value.find_last_not_of(kWhiteSpace) - first + 1);
        }
    }
    return std::nullopt;
}

std::optional<std::string> diskSerial(const fs::path& root, const fs::path& disk)
{
    for (const char* file : {"device/serial", "serial"}) {
        if (auto serial = trimmedFile(disk / file))
            return serial;
    }
    const std::optional<std::string> number = trimmedFile(disk / "dev");
    if (!number)
        return std::nullopt;
    // The udev record of a block device is named after its number: 8:0 is kept in b8:0.
    const std::optional<std::string> database = readFile(under(root, "/run/udev/data") / ("b" + *number));
    if (!database)
        return std::nullopt;
    if (auto serial = udevProperty(*database, "ID_SERIAL_SHORT"))
        return serial;
    return udevProperty(*database, "ID_SERIAL");
}

} // namespace

std::optional<std::string> firmwareUuid(const fs::path& root)
{
    return trimmedFile(under(root, "/sys/class/dmi/id/product_uuid"));
}

std::optional<std::string> systemDiskSerial(const fs::path& root)
{
    try {
        const std::optional<std::string> mountinfo = readFile(under(root, "/proc/self/mountinfo"));
        if (!mountinfo)
            return std::nullopt;
        const std::optional<RootMount> mount = rootMount(*mountinfo);
        if (!mount)
            return std::nullopt;
        const std::optional<fs::path> node = rootBlockNode(root, *mount);
        if (!node)
            return std::nullopt;
        const std::optional<fs::path> disk = diskNode(*node);
        if (!disk)
            return std::nullopt;
        return diskSerial(root, *disk);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> machineId(const fs::path& root)
{
    // A missing, unreadable or blank first file leads to the second.
    if (auto id = trimmedFile(under(root, "/etc/machine-id")))
        return id;
    return trimmedFile(under(root, "/var/lib/dbus/machine-id"));
}

} // namespace linux_ids

std::optional<std::string> firmwareUuid()
{
    return linux_ids::firmwareUuid("/");
}

std::optional<std::string> systemDiskSerial()
{
    return linux_ids::systemDiskSerial("/");
}

std::optional<std::string> machineGuid()
{
    return linux_ids::machineId("/");
}

} // namespace cvn::platform
