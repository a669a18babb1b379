#pragma once
// The shell around the signed-in screens (the singleton `Shell`): the rail's
// selection, badge and current-game tile, the top bar's download pill, the account
// chip, the footer links and the window buttons. Rebuilt from the controller and the
// router on every change.

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace cvn {

struct InterfaceContext;

class ShellModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(bool gamesSelected READ gamesSelected NOTIFY changed)
    Q_PROPERTY(bool settingsSelected READ settingsSelected NOTIFY changed)
    Q_PROPERTY(bool brandStripShown READ brandStripShown NOTIFY changed)
    Q_PROPERTY(bool gamesBadge READ gamesBadge NOTIFY changed)
    Q_PROPERTY(bool hasCurrentGame READ hasCurrentGame NOTIFY changed)
    Q_PROPERTY(QString currentGameId READ currentGameId NOTIFY changed)
    Q_PROPERTY(QString currentGameTitle READ currentGameTitle NOTIFY changed)
    Q_PROPERTY(QUrl currentGameIcon READ currentGameIcon NOTIFY changed)
    Q_PROPERTY(QString currentGameInitials READ currentGameInitials NOTIFY changed)
    Q_PROPERTY(bool downloadShown READ downloadShown NOTIFY changed)
    Q_PROPERTY(QString downloadCaption READ downloadCaption NOTIFY changed)
    Q_PROPERTY(QString downloadValue READ downloadValue NOTIFY changed)
    Q_PROPERTY(double downloadFraction READ downloadFraction NOTIFY changed)
    Q_PROPERTY(bool hasUnread READ hasUnread NOTIFY changed)
    Q_PROPERTY(QString version READ version CONSTANT)
public:
    explicit ShellModel(InterfaceContext& context, QObject* parent = nullptr);

    QString displayName() const;
    bool gamesSelected() const;
    bool settingsSelected() const;
    bool brandStripShown() const { return gamesSelected(); }
    bool gamesBadge() const;
    bool hasCurrentGame() const { return !m_currentGameId.isEmpty(); }
    QString currentGameId() const { return m_currentGameId; }
    QString currentGameTitle() const;
    QUrl currentGameIcon() const;
    QString currentGameInitials() const;
    bool downloadShown() const;
    QString downloadCaption() const;
    QString downloadValue() const;
    double downloadFraction() const;
    bool hasUnread() const;
    QString version() const;

    // The "Online" pill's value for a game: the count with thousands separators.
    Q_INVOKABLE QString onlineCountText(const QString& gameId) const;
    // An image from the built-in table by asset path; an empty address when absent.
    Q_INVOKABLE QUrl image(const QString& assetPath) const;

    // Face, border and label colours of a PillButton (variant in PillVariant order).
    Q_INVOKABLE QVariantMap pillColours(int variant, bool hovered, bool enabled) const;
    // Face and icon colours of a rail entry.
    Q_INVOKABLE QVariantMap navColours(bool selected, bool hovered, bool framed) const;

    // The download pill: the page of the game the job installs.
    Q_INVOKABLE void openDownloadingGame();

    // Track, border and knob colours of a switch.
    Q_INVOKABLE QVariantMap switchColours(bool on) const;

    // The bell asks for the notifications drawer under it; the shell opens it.
    Q_INVOKABLE void openNotifications(QQuickItem* bell) { emit notificationsRequested(bell); }

    // The game page's "Banned from this game" dialog (dropped while no shell exists).
    Q_INVOKABLE void showGameBan(const QString& gameId);

    Q_INVOKABLE void signOut();
    Q_INVOKABLE void minimizeWindow();
    Q_INVOKABLE void closeWindow();
    Q_INVOKABLE void openCommunity();
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openRegistration();
    Q_INVOKABLE void openInBrowser(const QString& address);

signals:
    void changed();
    void notificationsRequested(QQuickItem* bell);

private:
    void rebuild();

    InterfaceContext& m_context;
    QString m_currentGameId;
};

// The image address for an asset path, or an empty address when the built-in table
// does not hold it.
QUrl builtInImage(const QString& assetPath);

} // namespace cvn
