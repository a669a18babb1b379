#pragma once
// Moving finished files into place in groups, so that many small files do not each pay
// two waits for the disk. The files that finish while one group is being placed form
// the next group; a group is placed on a disk-wait worker in three steps: every file's
// content is made durable (platform::flushFilesTogether), every file is renamed over
// its final name, and the folders' names are made durable. So each file is still on
// the disk before its rename, and in place and durable before its caller goes on to
// report it done; a group of one costs what a single placement costs.
//
// Transfer thread only. The coroutine whose file opens a group places that group; when
// it ends, the next waiting file's coroutine is woken to place the next one.

#include "core/one_shot.h"
#include "install/file_placement.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace cvn {

// Places a group (on a worker); answers one error per placement, none where it went
// through. A failure of a step that covers the whole group is every file's error; when
// the contents could not be made durable, the partial files go too (they are fetched
// again), since bytes that missed the disk would not show on a second try.
std::vector<std::exception_ptr> placeGroup(const std::vector<Placement>& group);
// The same with another way of making contents durable (a failing disk, in tests).
using FlushFiles = std::function<std::vector<std::exception_ptr>(const std::vector<std::filesystem::path>& files)>;
std::vector<std::exception_ptr> placeGroupFlushingWith(const std::vector<Placement>& group, const FlushFiles& flush);

class PlacementGroups {
public:
    using GroupStep = std::function<std::vector<std::exception_ptr>(const std::vector<Placement>& group)>;

    explicit PlacementGroups(GroupStep step = placeGroup);

    // One try of placing the file, as a PlaceStep: raises the file's own error.
    QCoro::Task<void> place(Placement placement);

private:
    struct Turn {
        bool placeNextGroup = false; // this file opens the next group
        std::exception_ptr error;
    };
    struct Waiting {
        Placement placement;
        std::shared_ptr<OneShot<Turn>> turn;
    };

    GroupStep m_step;
    std::vector<Waiting> m_waiting; // files for the next group
    bool m_placing = false;         // a group is being placed
};

} // namespace cvn
