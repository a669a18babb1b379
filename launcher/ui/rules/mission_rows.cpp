/*
 * Joins the catalogue's missions with the account's progress into display rows, one per mission
 * and in the same order. missionRows uses missionPercent for the bar figure, and
 * completedTodayText counts the finished rows it produced.
 */
#include "ui/rules/mission_rows.h"

#include <algorithm>

namespace cvn {

int missionPercent(std::int64_t progress, std::int64_t goal)
{
    // Avoids dividing by zero; a goal of 0 with progress 0 gives 100, in line with the complete
    // flag in missionRows.
    if (goal < 1)
        return progress >= goal ? 100 : 0;
    // Integer division drops the fraction: 2 of 3 gives 200 / 3 = 66.
    return int(std::clamp<std::int64_t>(progress * 100 / goal, 0, 100));
}

std::vector<MissionRow> missionRows(const std::vector<GameMission>& missions,
                                    const std::map<std::int64_t, MissionState>& accountProgress,
                                    const std::set<int>& claimedLocally)
{
    std::vector<MissionRow> rows;
    for (std::size_t i = 0; i < missions.size(); ++i) {
        const GameMission& mission = missions[i];
        const auto known = mission.id ? accountProgress.find(*mission.id) : accountProgress.end();
        MissionRow row;
        row.title = mission.title;
        row.reward = mission.reward;
        row.goal = mission.goal;
        row.progress = known != accountProgress.end() ? known->second.progress : mission.progress;
        // Once the account knows the mission its claimed flag decides alone; claimedLocally goes
        // by position in missions, so those indexes hold only while the list keeps its order.
        row.claimed = known != accountProgress.end() ? known->second.claimed : claimedLocally.count(int(i)) > 0;
        row.complete = row.progress >= row.goal;
        row.percent = missionPercent(row.progress, row.goal);
        row.progressText = row.complete ? "Completed" : std::to_string(row.progress) + " / " + std::to_string(row.goal);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string completedTodayText(const std::vector<MissionRow>& rows)
{
    const auto done = std::count_if(rows.begin(), rows.end(), [](const MissionRow& r) { return r.complete; });
    return std::to_string(done) + " OF " + std::to_string(rows.size()) + " COMPLETED TODAY";
}

} // namespace cvn
