#pragma once
// The launcher's own outside work for install jobs: the signed manifest fetch through
// the session, download passes on the transfer thread, closing a running game, the
// registry entry and the partial-folder clean-up.

#include "app/install_jobs.h"
#include "install/transfer_thread.h"

namespace cvn {

class ApiClient;
class SessionManager;

// All references outlive the engine (LauncherCore holds them for the run).
InstallJobEngine installJobEngine(LauncherController& controller, ApiClient& api, SessionManager& session,
                                  TransferThread& transfers, const DownloadErrorLog& errorLog);

} // namespace cvn
