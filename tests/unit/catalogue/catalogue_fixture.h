#pragma once
// A controller with the real catalogue service and account feeds around it, on a
// manual clock, so that applying a catalogue or a feed answer can be watched: the
// statuses, the fields, the toasts, the log and how often the screens are told.

#include "app/account_feeds.h"
#include "app/catalogue_service.h"
#include "app/session_manager.h"
#include "core/files.h"
#include "core/manual_clock.h"
#include "net/api_client.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace cvn::test {

// A vault that holds nothing.
class EmptyVault final : public SecureTokenStore {
public:
    QCoro::Task<VaultRead> read() override { co_return VaultRead{}; }
    QCoro::Task<bool> write(std::string) override { co_return false; }
    QCoro::Task<bool> remove() override { co_return true; }
    bool unavailable() const override { return false; }
};

inline GameRecord liveGame(const std::string& id, const std::string& title, const std::string& version = "1.0")
{
    GameRecord game;
    game.id = id;
    game.title = title;
    game.genre = "Action";
    game.version = version;
    return game;
}

// A task without a result as one that answers true, for runTask.
inline QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

inline constexpr const char* kServiceBase = "https://api.example.com:8443";

class CatalogueTest : public ::testing::Test {
protected:
    explicit CatalogueTest(std::string serviceBase = kServiceBase, std::string caFile = {})
        : use(clock)
    {
        ApiClientConfig config;
        config.serviceBase = std::move(serviceBase);
        config.http.caFile = std::move(caFile);
        api = std::make_unique<ApiClient>(config);
        controller = std::make_unique<LauncherController>(std::vector<GameRecord>{}, InstallStore{}, data.path());
        session = std::make_unique<SessionManager>(*controller, *api, vault);
        const auto inputs = [this] {
            return InstallStatusInputs{controller->installStore, controller->buildAliases,
                                       controller->settings.installDir, {}};
        };
        service = std::make_unique<CatalogueService>(*api, *controller, log, inputs);
        feeds = std::make_unique<AccountFeeds>(*api, *session, *controller, inputs);
        controller->addListener([this] { ++notifications; });
        controller->hooks.showToast = [this](const Toast& toast) { toasts.push_back(toast); };
        controller->hooks.showAccountBan = [this](const BanState& ban) { accountBansShown.push_back(ban); };
    }

    std::string logText() const { return readWholeFile(data.path() / "catalogue.log").value_or(""); }

    TempDir data;
    ManualClock clock{std::chrono::system_clock::from_time_t(1'800'000'000)};
    ScopedClock use;
    EmptyVault vault;
    CatalogueLog log{data.path()};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<LauncherController> controller;
    std::unique_ptr<SessionManager> session;
    std::unique_ptr<CatalogueService> service;
    std::unique_ptr<AccountFeeds> feeds;
    int notifications = 0;
    std::vector<Toast> toasts;
    std::vector<BanState> accountBansShown;
};

} // namespace cvn::test
