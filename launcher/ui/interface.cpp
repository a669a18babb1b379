#include "ui/interface.h"

#include "core/debug_log.h"
#include "ui/items/rounded_picture.h"
#include "ui/items/soft_shadow.h"
#include "ui/models/alert_model.h"
#include "ui/models/library_model.h"
#include "ui/models/notifications_model.h"
#include "ui/models/router.h"
#include "ui/models/settings_model.h"
#include "ui/models/shell_model.h"
#include "ui/models/sign_in_form.h"
#include "ui/models/toast_model.h"
#include "ui/theme/theme_object.h"

#include <QQmlEngine>

namespace cvn {
namespace {

InterfaceContext g_context;

} // namespace

InterfaceContext& interfaceContext()
{
    return g_context;
}

void registerInterface(QQmlEngine& engine, InterfaceContext context)
{
    if (!loadBundledFonts())
        debugOutput("interface: a bundled font could not be loaded");
    g_context = std::move(context);
    if (!g_context.router)
        g_context.router = new Router(*g_context.controller, &engine);

    constexpr const char* uri = "Cvn.Ui";
    qmlRegisterSingletonInstance(uri, 1, 0, "Theme", new ThemeObject(&engine));
    qmlRegisterSingletonInstance(uri, 1, 0, "Router", g_context.router);
    qmlRegisterSingletonInstance(uri, 1, 0, "Shell", new ShellModel(g_context, &engine));
    qmlRegisterType<SignInForm>(uri, 1, 0, "SignInForm");
    qmlRegisterType<LibraryModel>(uri, 1, 0, "LibraryModel");
    qmlRegisterType<ToastModel>(uri, 1, 0, "ToastModel");
    qmlRegisterType<AlertModel>(uri, 1, 0, "AlertModel");
    qmlRegisterType<SettingsModel>(uri, 1, 0, "SettingsModel");
    qmlRegisterType<NotificationsModel>(uri, 1, 0, "NotificationsModel");
    qmlRegisterType<RoundedPicture>(uri, 1, 0, "RoundedPicture");
    qmlRegisterType<SoftShadow>(uri, 1, 0, "SoftShadow");
}

} // namespace cvn
