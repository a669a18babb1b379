import QtQuick
import Cvn.Ui

// "Install <title>": the download size and the folder, "Change" to pick another, and
// "Install". A click outside or Escape closes it; every opening starts at the game's
// install folder.
FocusScope {
    id: dialog
    objectName: "installDialog"
    property string gameId
    property bool opened: false
    function open() { model.gameId = gameId; opened = true; installButton.forceActiveFocus() }
    function close() { opened = false }

    anchors.fill: parent
    z: 950
    visible: opacity > 0
    opacity: opened ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 160 } }
    Keys.onEscapePressed: close()

    InstallDialogModel { id: model; onCloseRequested: dialog.close() }

    Rectangle { anchors.fill: parent; color: Theme.barrier }
    MouseArea { objectName: "installBarrier"; anchors.fill: parent; enabled: dialog.opened; onClicked: dialog.close() }

    Rectangle {
        anchors.centerIn: parent
        width: 580
        height: column.implicitHeight + 36 + 28
        radius: 18
        color: Theme.card
        border.color: Theme.alpha(Theme.accent, 102)
        MouseArea { anchors.fill: parent }
        Column {
            id: column
            x: 36; y: 36
            width: parent.width - 72
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 76; height: 76; radius: 38
                color: Theme.alpha(Theme.accent, 33)
                Icon { anchors.centerIn: parent; role: "download"; size: 30; color: Theme.accent }
            }
            Item { width: 1; height: 18 }
            Label {
                objectName: "installHeading"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: model.heading
                font.pixelSize: 23; font.bold: true
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 22 }
            Rectangle { width: parent.width; height: 1; color: Theme.hairline }
            DialogRow {
                label: "Download size"
                Label { objectName: "installSize"; text: model.downloadSize; font.bold: true }
            }
            DialogRow {
                label: "Install to"
                Row {
                    spacing: 8
                    width: parent.width
                    Label {
                        objectName: "installTarget"
                        width: parent.width - change.width - 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: model.target
                        font.bold: true
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 2
                        elide: Text.ElideMiddle
                    }
                    PillButton {
                        id: change
                        objectName: "installChange"
                        compact: true; variant: 2; label: "Change"
                        anchors.verticalCenter: parent.verticalCenter
                        onPressed: model.change()
                    }
                }
            }
            Item { width: 1; height: 12 }
            Label {
                width: parent.width
                text: "Already have the game files? Choose that folder with Change — files already there are checked and reused, so only what is missing downloads."
                font.pixelSize: 16; color: Theme.textMuted
                lineFactor: 1.5
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 20 }
            PillButton {
                id: installButton
                objectName: "installConfirm"
                expand: true
                label: "Install"; icon: "download"
                onPressed: model.install()
            }
        }
    }
}
