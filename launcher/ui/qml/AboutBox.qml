import QtQuick
import Cvn.Ui

// The About box.
ModalCard {
    id: about
    objectName: "aboutBox"
    title: "About"
    Column {
        width: parent.width
        spacing: 14
        AppImage {
            anchors.horizontalCenter: parent.horizontalCenter
            path: "img/halvora_games_full_logo.png"
            width: 240; height: 240 * 84 / 314.34
            fillMode: Image.PreserveAspectFit
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "CLASSIC GAMES. MODERN EXPERIENCE."
            font.pixelSize: 16; spacing: 1.92; color: Theme.textMuted
        }
        Column {
            width: parent.width
            Rectangle { width: parent.width; height: 1; color: Theme.hairline }
            Repeater {
                model: [["Launcher", "v1.0"], ["Designed and coded by", "Quellwright"]]
                delegate: Column {
                    width: parent.width
                    Item {
                        width: parent.width; height: 44
                        Label { text: modelData[0]; color: Theme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                        Label { text: modelData[1]; font.bold: true; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter }
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.hairline }
                }
            }
        }
    }
    actions: [
        PillButton { objectName: "aboutClose"; label: "Close"; compact: true; onPressed: about.close() }
    ]
}
