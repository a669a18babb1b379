#include "install/placement_groups.h"

#include "core/worker_pool.h"
#include "platform/file_ops.h"

#include <utility>

namespace cvn {

std::vector<std::exception_ptr> placeGroup(const std::vector<Placement>& group)
{
    std::vector<std::exception_ptr> errors(group.size());
    // Runs step for the files still without an error; an error of step is each one's.
    const auto forRemaining = [&](const auto& step) {
        std::vector<std::size_t> remaining;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (!errors[i])
                remaining.push_back(i);
        }
        if (remaining.empty())
            return;
        try {
            step(remaining);
        } catch (...) {
            for (const std::size_t i : remaining) {
                if (!errors[i])
                    errors[i] = std::current_exception();
            }
        }
    };
    const auto eachFile = [&](const auto& action) {
        return [&](const std::vector<std::size_t>& remaining) {
            for (const std::size_t i : remaining) {
                try {
                    action(group[i]);
                } catch (...) {
                    errors[i] = std::current_exception();
                }
            }
        };
    };
    forRemaining(eachFile([](const Placement& placement) { platform::createFolders(placement.final.parent_path()); }));
    forRemaining([&](const std::vector<std::size_t>& remaining) {
        std::vector<std::filesystem::path> partials;
        for (const std::size_t i : remaining)
            partials.push_back(group[i].partial);
        try {
            platform::flushFilesTogether(partials);
        } catch (const platform::FileSystemError&) {
            // File by file, so that only the file at fault fails.
            eachFile([](const Placement& placement) { platform::flushFilesTogether({placement.partial}); })(remaining);
        }
    });
    forRemaining(eachFile([](const Placement& placement) {
        platform::renameFile(placement.partial, placement.final);
        if (placement.executable)
            platform::makeExecutable(placement.final);
    }));
    forRemaining([&](const std::vector<std::size_t>& remaining) {
        std::vector<std::filesystem::path> folders;
        for (const std::size_t i : remaining)
            folders.push_back(group[i].final.parent_path());
        platform::syncFoldersTogether(folders);
    });
    return errors;
}

PlacementGroups::PlacementGroups(GroupStep step) : m_step(std::move(step)) {}

QCoro::Task<void> PlacementGroups::place(Placement placement)
{
    auto turn = std::make_shared<OneShot<Turn>>();
    m_waiting.push_back({std::move(placement), turn});
    if (m_placing) {
        auto waiting = turn->wait();
        const Turn told = co_await waiting;
        if (!told.placeNextGroup) {
            if (told.error)
                std::rethrow_exception(told.error);
            co_return;
        }
    }
    m_placing = true;
    const std::vector<Waiting> group = std::exchange(m_waiting, {});
    std::vector<Placement> placements;
    for (const Waiting& waiting : group)
        placements.push_back(waiting.placement);
    std::vector<std::exception_ptr> errors;
    try {
        auto placing =
            runOnDiskWaitWorker([step = m_step, placements = std::move(placements)] { return step(placements); });
        errors = co_await placing;
    } catch (...) {
        errors.assign(group.size(), std::current_exception()); // every file of the group gets an answer
    }
    errors.resize(group.size());

    // Hand the next group to its first file before the others of this group go on
    // (they may finish their next file at once and must find a group being placed).
    if (m_waiting.empty())
        m_placing = false;
    else
        m_waiting.front().turn->set({true, nullptr});
    std::exception_ptr own;
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (group[i].turn == turn)
            own = errors[i];
        else
            group[i].turn->set({false, errors[i]});
    }
    if (own)
        std::rethrow_exception(own);
}

} // namespace cvn
