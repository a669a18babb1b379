#pragma once
// The one alert dialog that can be open (`AlertModel`, one per shell). Created with
// the toast layer, it installs the controller's account-suspended and
// download-failed hooks and the context's game-ban opener, and removes them when it
// goes. An open "Account suspended"
// dialog is never replaced by another alert: only "Sign out" leaves it.

#include "ui/rules/alert_texts.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace cvn {

struct InterfaceContext;

class AlertModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QStringList causes READ causes NOTIFY changed)
    Q_PROPERTY(QString detailsText READ detailsText NOTIFY changed)
    Q_PROPERTY(bool hasAppealLine READ hasAppealLine NOTIFY changed)
    Q_PROPERTY(QString appealLine READ appealLine NOTIFY changed)
    Q_PROPERTY(bool barrierCloses READ barrierCloses NOTIFY changed)
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)
public:
    explicit AlertModel(QObject* parent = nullptr);
    AlertModel(InterfaceContext& context, QObject* parent);
    ~AlertModel() override;

    bool open() const { return m_alert.has_value(); }
    QString icon() const;
    QString title() const;
    QString text() const;
    QVariantList rows() const;
    QStringList causes() const;
    QString detailsText() const;
    bool hasAppealLine() const { return m_alert && m_alert->hasAppealLine; }
    QString appealLine() const { return m_appealLine; }
    bool barrierCloses() const { return m_alert && m_alert->barrierCloses; }
    QVariantList buttons() const;

    void showAccountSuspended(const std::optional<std::string>& reason, const std::optional<std::string>& until);
    void showDownloadFailed(const std::optional<std::string>& details);
    // Raised by the game page for a game the player is banned from.
    Q_INVOKABLE void showGameBan(const QString& gameId);

    // A button of the open dialog by its action name; other names do nothing.
    Q_INVOKABLE void press(const QString& action);
    // A click on the barrier or Escape: closes only dialogs that allow it.
    Q_INVOKABLE void dismiss();

signals:
    void changed();

private:
    // Shows the alert over the open one, which comes back when it closes; an alert of
    // the same kind replaces it instead. The suspension covers everything and stays.
    void present(AlertContent alert);
    // Closes the open alert and shows the one it covered, if any.
    void close();

    InterfaceContext& m_context;
    std::optional<AlertContent> m_alert;
    std::vector<AlertContent> m_covered; // under m_alert, the most recent last
    QString m_appealLine;
};

} // namespace cvn
