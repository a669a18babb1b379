import QtQuick
import Cvn.Ui

// The account chip's menu: who is signed in, then Settings, Sign out and Exit.
AnchoredPopover {
    id: menu
    objectName: "accountPopover"
    panelWidth: 280
    topPadding: 22
    Column {
        width: parent.width
        spacing: 4
        AvatarBadge { large: true; online: true; anchors.horizontalCenter: parent.horizontalCenter }
        Item { width: 1; height: 6 }
        Label { text: Shell.displayName; font.pixelSize: 20; font.bold: true; anchors.horizontalCenter: parent.horizontalCenter }
        Label { text: "Online"; color: Theme.textSecondary; anchors.horizontalCenter: parent.horizontalCenter }
        Item { width: 1; height: 10 }
        Repeater {
            model: [{ text: "Settings", name: "menuSettings" }, { text: "Sign out", name: "menuSignOut" }, { text: "Exit", name: "menuExit" }]
            delegate: Rectangle {
                objectName: modelData.name
                width: parent.width; height: 48; radius: 10
                color: rowArea.containsMouse ? Theme.raised : "transparent"
                Label { x: 16; anchors.verticalCenter: parent.verticalCenter; text: modelData.text; font.pixelSize: 18; font.bold: true }
                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        menu.close()
                        if (index === 0) Router.navigate("/settings")
                        else if (index === 1) Shell.signOut()
                        else Shell.closeWindow()
                    }
                }
            }
        }
    }
}
