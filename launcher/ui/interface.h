#pragma once
// Brings the interface up on a QML engine: loads the bundled fonts, makes the context
// current, and registers the view models under the QML module "Cvn.Ui" 1.0 — the
// singletons `Theme`, `Router` and `Shell`, and the per-screen types `SignInForm`,
// `LibraryModel`, `ToastModel`, `AlertModel`, `SettingsModel` and
// `NotificationsModel`. The context's controller must outlive the engine.

#include "ui/interface_context.h"

class QQmlEngine;

namespace cvn {

void registerInterface(QQmlEngine& engine, InterfaceContext context);

} // namespace cvn
