/*
 * Puts an address through the launcher's own rule and then Qt's parser before the desktop gets it,
 * logging whichever step fails.
 */
#include "ui/web_opener.h"

#include "core/debug_log.h"
#include "ui/rules/web_address.h"

#include <QDesktopServices>
#include <QUrl>

namespace cvn {

void openInBrowser(const std::string& address)
{
    if (!isOpenableWebAddress(address)) {
        debugOutput("openInBrowser failed (not an http or https address)");
        return;
    }
    // StrictMode refuses malformed text that the default tolerant mode would try to repair.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid()) {
        debugOutput("openInBrowser failed (" + url.errorString().toStdString() + ")");
        return;
    }
    if (!QDesktopServices::openUrl(url))
        debugOutput("openInBrowser failed (no browser could be started)");
}

} // namespace cvn
