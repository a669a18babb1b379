#pragma once
// The install dialog (`InstallDialogModel`, one per opening): where a game goes, with
// "Change" to pick another folder and "Install" to start the job there. A picked
// folder gets the game's own folder name unless it already ends in it, so a folder
// that already holds the game's files is used as it is.

#include <QObject>
#include <QPointer>
#include <QString>

#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

struct InterfaceContext;

class InstallDialogModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString gameId READ gameId WRITE setGameId NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString downloadSize READ downloadSize NOTIFY changed)
    Q_PROPERTY(QString target READ target NOTIFY changed)
public:
    explicit InstallDialogModel(QObject* parent = nullptr);
    InstallDialogModel(InterfaceContext& context, QObject* parent);

    QString gameId() const { return QString::fromStdString(m_gameId); }
    // Also sets the target to the game's install folder.
    void setGameId(const QString& id);
    QString heading() const;
    QString downloadSize() const;
    QString target() const { return QString::fromStdString(m_target); }

    // Asks for a folder starting at the target; the dialog may close meanwhile.
    Q_INVOKABLE void change();
    // Asks the page to close the dialog, then starts the install: into the chosen
    // folder, or the game's usual one when the target is it.
    Q_INVOKABLE void install();

signals:
    void changed();
    void closeRequested();

private:
    static QCoro::Task<void> runChange(QPointer<InstallDialogModel> dialog, InterfaceContext* context,
                                       std::string start, std::string folderName);

    InterfaceContext& m_context;
    std::string m_gameId;
    std::string m_target;
};

} // namespace cvn
