#pragma once
// The settings screen (`SettingsModel`, one per screen): the settings as the
// controller holds them now, their changes, and the "SAVED" mark. Every change is
// applied and saved at once through the controller; the mark then shows for 1.4 s
// after the latest change and ends with the screen. A change the settings file could
// not take shows an error toast instead of the mark.

// moc reads <coroutine> (through core/clock.h) only after a Qt header.
#include <QObject>
#include <QString>
#include <QVariantList>

#include "core/clock.h"

#include <functional>

#include <qcoro/qcorotask.h>

namespace cvn {

struct InterfaceContext;
struct Settings;

class SettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString installDir READ installDir NOTIFY changed)
    // The download speed limit in MB/s ("12.5"); empty without a limit.
    Q_PROPERTY(QString downloadLimit READ downloadLimit NOTIFY changed)
    Q_PROPERTY(QString language READ language NOTIFY changed)
    // Entries of the language menu: {text, colour, bold}.
    Q_PROPERTY(QVariantList languages READ languages NOTIFY changed)
    Q_PROPERTY(bool closeOnLaunch READ closeOnLaunch NOTIFY changed)
    Q_PROPERTY(bool startWithSystem READ startWithSystem NOTIFY changed)
    Q_PROPERTY(bool autoUpdate READ autoUpdate NOTIFY changed)
    Q_PROPERTY(QString autostartLabel READ autostartLabel CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(bool savedShown READ savedShown NOTIFY savedShownChanged)
public:
    static constexpr Millis kSavedMarkTime{1400};
    // What a change that could not be written to the settings file shows instead of
    // the mark.
    static constexpr const char* kNotSavedTitle = "Settings not saved";
    static constexpr const char* kNotSavedMessage =
        "The settings file could not be written. The change applies until the launcher closes.";

    explicit SettingsModel(QObject* parent = nullptr);
    SettingsModel(InterfaceContext& context, QObject* parent);

    QString installDir() const;
    QString downloadLimit() const;
    QString language() const;
    QVariantList languages() const;
    bool closeOnLaunch() const;
    bool startWithSystem() const;
    bool autoUpdate() const;
    QString autostartLabel() const;
    QString versionText() const;
    bool savedShown() const { return m_savedShown; }

    // Asks for a folder starting at the current one; a chosen folder becomes the
    // install folder exactly as chosen. A cancelled or failed choice changes nothing.
    Q_INVOKABLE void browse();
    // Saves even when the language is already the current one.
    Q_INVOKABLE void chooseLanguage(const QString& language);
    // The typed limit (downloadLimitFromText): a speed with one decimal, or empty for
    // no limit; anything else turns the limit off, with a line on the debug output.
    // Saved even when it does not change.
    Q_INVOKABLE void setDownloadLimit(const QString& text);
    Q_INVOKABLE void toggleCloseOnLaunch();
    Q_INVOKABLE void toggleStartWithSystem();
    Q_INVOKABLE void toggleAutoUpdate();

signals:
    void changed();
    void savedShownChanged();

private:
    void apply(const std::function<void(Settings&)>& change);
    void setSavedShown(bool shown);
    QCoro::Task<void> runBrowse();

    InterfaceContext& m_context;
    bool m_savedShown = false;
    TimerHandle m_savedTimer;
};

} // namespace cvn
