#include "install/placement_groups.h"

#include "core/worker_pool.h"
#include "install/partial_files.h"
#include "platform/file_ops.h"

#include <utility>

namespace cvn {
namespace {

bool isFailedFlush(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::FlushFailedError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

std::vector<std::exception_ptr> placeGroup(const std::vector<Placement>& group)
{
    return placeGroupFlushingWith(group, platform::flushFilesTogether);
}

std::vector<std::exception_ptr> placeGroupFlushingWith(const std::vector<Placement>& group, const FlushFiles& flush)
{
    std::vector<std::exception_ptr> errors(group.size());
    // Each step goes on only with the files that have no error yet.
    const auto eachRemaining = [&](const auto& action) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (errors[i])
                continue;
            try {
                action(group[i]);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    const auto remaining = [&] {
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (!errors[i])
                indices.push_back(i);
        }
        return indices;
    };
    const auto failRemaining = [&](const std::exception_ptr& error) {
        for (std::exception_ptr& slot : errors) {
            if (!slot)
                slot = error;
        }
    };

    // The execute permission is set on the partial file, so that it reaches the disk
    // with the content and the rename carries it: a crash cannot leave the program in
    // place without it.
    eachRemaining([](const Placement& placement) {
        platform::createFolders(placement.final.parent_path());
        if (placement.executable)
            platform::makeExecutable(placement.partial);
    });
    const std::vector<std::size_t> flushing = remaining();
    std::vector<std::filesystem::path> partials;
    for (const std::size_t i : flushing)
        partials.push_back(group[i].partial);
    try {
        const std::vector<std::exception_ptr> unflushed = flush(partials);
        for (std::size_t k = 0; k < flushing.size() && k < unflushed.size(); ++k) {
            errors[flushing[k]] = unflushed[k];
            // A file whose own bytes missed the disk goes too: a second flush would
            // not hear of the loss again and would take it as durable. One that could
            // not be opened (held by another program) keeps its bytes for the next try.
            if (unflushed[k] && isFailedFlush(unflushed[k]))
                removeQuietly(group[flushing[k]].partial);
        }
    } catch (...) {
        // Which file's bytes missed the disk cannot be told: every file of the group
        // fails, and its partial file goes so that it is fetched again rather than
        // placed later from bytes that may exist only in memory.
        failRemaining(std::current_exception());
        for (const std::size_t i : flushing)
            removeQuietly(group[i].partial);
    }
    eachRemaining([](const Placement& placement) { platform::renameFile(placement.partial, placement.final); });
    std::vector<std::filesystem::path> folders;
    for (const std::size_t i : remaining())
        folders.push_back(group[i].final.parent_path());
    try {
        platform::syncFoldersTogether(folders);
    } catch (...) {
        failRemaining(std::current_exception());
    }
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
