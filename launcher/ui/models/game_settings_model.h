#pragma once
// A game's settings dialog (`GameSettingsModel`, one per opening): its install
// location with "Change", and for an installed game "Repair" and "Uninstall". The
// dialog moves through phases: the main view, the confirmation of a new folder for an
// installed game, the confirmation of the uninstall, and the uninstall itself, which
// the dialog waits for. Changing folders, repairing and uninstalling wait while any
// install job runs.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

struct InterfaceContext;

class GameSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString gameId READ gameId WRITE setGameId NOTIFY changed)
    Q_PROPERTY(int phase READ phase NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString installFolder READ installFolder NOTIFY changed)
    Q_PROPERTY(QString installSize READ installSize NOTIFY changed)
    Q_PROPERTY(bool jobRunning READ jobRunning NOTIFY changed)
    Q_PROPERTY(bool maintenanceShown READ maintenanceShown NOTIFY changed)
    Q_PROPERTY(QString maintenanceHint READ maintenanceHint NOTIFY changed)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
    Q_PROPERTY(QString chosenFolder READ chosenFolder NOTIFY changed)
public:
    // Values of `phase`, in the order the dialog can pass through them.
    enum Phase { Main, ConfirmFolder, ConfirmUninstall, Uninstalling };
    Q_ENUM(Phase)

    explicit GameSettingsModel(QObject* parent = nullptr);
    GameSettingsModel(InterfaceContext& context, QObject* parent);
    ~GameSettingsModel() override;

    QString gameId() const { return QString::fromStdString(m_gameId); }
    void setGameId(const QString& id);
    int phase() const { return m_phase; }
    QString heading() const;
    QString installFolder() const;
    QString installSize() const;
    bool jobRunning() const;
    bool maintenanceShown() const;
    QString maintenanceHint() const;
    QString confirmTitle() const;
    QString confirmText() const;
    QString chosenFolder() const { return QString::fromStdString(m_chosenFolder); }

    // Main phase.
    Q_INVOKABLE void change();
    Q_INVOKABLE void repair();
    Q_INVOKABLE void askUninstall();
    // Confirmations.
    Q_INVOKABLE void back();
    Q_INVOKABLE void useChosenFolder();
    Q_INVOKABLE void uninstall();

signals:
    void changed();
    void closeRequested();

private:
    static QCoro::Task<void> runChange(QPointer<GameSettingsModel> dialog, InterfaceContext* context, std::string gameId);
    static QCoro::Task<void> runUninstall(QPointer<GameSettingsModel> dialog, InterfaceContext* context,
                                          std::string gameId, std::string title);
    void setPhase(int phase);

    InterfaceContext& m_context;
    std::uint64_t m_listener = 0;
    std::string m_gameId;
    int m_phase = Main;
    std::string m_chosenFolder;
};

} // namespace cvn
