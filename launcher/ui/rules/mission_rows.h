#pragma once
// The missions drawer's rows: each mission's progress as the account knows it, its
// percent, whether it is complete and claimed, and the drawer's completion count.

#include "catalogue/account_state.h"
#include "catalogue/game_record.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cvn {

struct MissionRow {
    std::string title;
    std::string reward;
    std::int64_t progress = 0;
    std::int64_t goal = 0;
    bool complete = false;     // progress reached the goal
    bool claimed = false;
    int percent = 0;           // 0…100, whole
    std::string progressText;  // "Completed" or "3 / 5"
};

// The account's progress and claim for a mission with an id when it has them, else the
// catalogue's default progress and the locally claimed row indexes.
std::vector<MissionRow> missionRows(const std::vector<GameMission>& missions,
                                    const std::map<std::int64_t, MissionState>& accountProgress,
                                    const std::set<int>& claimedLocally);

// progress ÷ goal × 100 held to 0…100 and truncated; 0 for a goal below 1.
int missionPercent(std::int64_t progress, std::int64_t goal);

// "2 OF 5 COMPLETED TODAY".
std::string completedTodayText(const std::vector<MissionRow>& rows);

} // namespace cvn
