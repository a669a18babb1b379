import QtQuick
import Cvn.Ui

// "<title> settings": the install location with "Change", "Repair" and "Uninstall" for
// an installed game, and the folder and uninstall confirmations in place of them.
ModalCard {
    id: dialog
    objectName: "gameSettingsDialog"
    property string gameId
    wide: true
    title: model.heading
    // Every opening starts in the main phase.
    onOpenedChanged: if (opened) model.gameId = gameId

    GameSettingsModel { id: model; onCloseRequested: dialog.close() }

    actions: [
        PillButton { objectName: "settingsClose"; compact: true; variant: 2; label: "Close"; onPressed: dialog.close() }
    ]

    Column {
        width: parent.width
        visible: model.phase === GameSettingsModel.Main
        Item {
            width: parent.width
            height: Math.max(locationLabel.implicitHeight, sizeLabel.implicitHeight)
            Label { id: locationLabel; text: "INSTALL LOCATION"; font.pixelSize: 15; font.bold: true; spacing: 2.4; color: Theme.textMuted }
            Label {
                id: sizeLabel
                objectName: "settingsInstallSize"
                anchors.right: parent.right
                anchors.baseline: locationLabel.baseline
                text: model.installSize; font.pixelSize: 16; font.bold: true; color: Theme.textSecondary
            }
        }
        Item { width: 1; height: 10 }
        Row {
            width: parent.width
            spacing: 10
            Rectangle {
                width: parent.width - changeButton.width - 10
                height: Math.max(38, folderText.implicitHeight + 22)
                radius: 10
                color: Theme.fieldFace
                border.color: Theme.hairline
                Icon { id: folderIcon; x: 14; anchors.verticalCenter: parent.verticalCenter; role: "folder"; size: 16 }
                Text {
                    id: folderText
                    objectName: "settingsFolder"
                    x: folderIcon.x + folderIcon.width + 10
                    width: parent.width - x - 14
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: model.installFolder
                    font.family: "Consolas"; font.pixelSize: 13
                    color: Theme.textPrimary
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideMiddle
                }
            }
            PillButton {
                id: changeButton
                objectName: "settingsChange"
                anchors.verticalCenter: parent.verticalCenter
                compact: true; variant: 1; label: "Change"
                enabled_: !model.jobRunning
                onPressed: model.change()
            }
        }
        Item { width: 1; height: 8 }
        Label {
            width: parent.width
            text: "Already have the game somewhere? Choose that folder — files already there are checked and reused."
            font.pixelSize: 16; color: Theme.textMuted; lineFactor: 1.5; wrapMode: Text.Wrap
        }
        Item { width: 1; height: 18; visible: model.maintenanceShown }
        Row {
            visible: model.maintenanceShown
            spacing: 10
            PillButton {
                objectName: "settingsRepair"
                compact: true; variant: 1; label: "Repair"; icon: "wrench"
                enabled_: !model.jobRunning
                onPressed: model.repair()
            }
            PillButton {
                objectName: "settingsUninstall"
                compact: true; variant: 3; label: "Uninstall"; icon: "trash"
                enabled_: !model.jobRunning
                onPressed: model.askUninstall()
            }
        }
        Item { width: 1; height: 8; visible: model.maintenanceShown }
        Label {
            objectName: "maintenanceHint"
            visible: model.maintenanceShown
            width: parent.width
            text: model.maintenanceHint
            font.pixelSize: 16; color: Theme.textMuted; wrapMode: Text.Wrap
        }
    }

    // The two confirmations and the uninstall share one centred layout.
    Column {
        width: parent.width
        visible: model.phase !== GameSettingsModel.Main
        readonly property bool folderPhase: model.phase === GameSettingsModel.ConfirmFolder
        Item { width: 1; height: 18 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64; height: 64; radius: 32
            color: parent.folderPhase ? Theme.alpha("white", 18) : Theme.alpha(Theme.danger, 33)
            Icon {
                anchors.centerIn: parent
                role: parent.parent.folderPhase ? "folder" : "trash"; size: 26
                color: parent.parent.folderPhase ? Theme.textPrimary : Theme.danger
            }
        }
        Item { width: 1; height: 16 }
        Label {
            objectName: "confirmTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: model.confirmTitle
            font.pixelSize: 20; font.bold: true
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: model.phase === GameSettingsModel.Uninstalling ? 20 : 6 }
        ProgressBar4 {
            visible: model.phase === GameSettingsModel.Uninstalling
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(420, parent.width)
            height: 5
            indeterminate: true
        }
        Label {
            objectName: "confirmText"
            visible: model.phase !== GameSettingsModel.Uninstalling
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(400, parent.width)
            horizontalAlignment: Text.AlignHCenter
            text: model.confirmText
            color: Theme.textSecondary
            lineFactor: 1.6
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 8; visible: parent.folderPhase }
        Text {
            visible: parent.folderPhase
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(400, parent.width)
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: model.chosenFolder
            font.family: "Consolas"; font.pixelSize: 12
            color: Theme.textMuted
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 2
        }
        Item { width: 1; height: 20; visible: model.phase !== GameSettingsModel.Uninstalling }
        Row {
            visible: model.phase !== GameSettingsModel.Uninstalling
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            PillButton { objectName: "confirmCancel"; compact: true; variant: 1; label: "Cancel"; onPressed: model.back() }
            PillButton {
                objectName: "confirmFolder"
                visible: model.phase === GameSettingsModel.ConfirmFolder
                compact: true; variant: 0; label: "Use this folder"; icon: "folder"
                onPressed: model.useChosenFolder()
            }
            PillButton {
                objectName: "confirmUninstall"
                visible: model.phase === GameSettingsModel.ConfirmUninstall
                compact: true; variant: 3; label: "Uninstall"; icon: "trash"
                onPressed: model.uninstall()
            }
        }
        Item { width: 1; height: 8 }
    }
}
