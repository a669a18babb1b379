import QtQuick
import Cvn.Ui

// Minimise and close.
Row {
    spacing: 6
    Repeater {
        model: [{ role: "minimize", name: "windowMinimize" }, { role: "close", name: "windowClose" }]
        delegate: Rectangle {
            id: button
            objectName: modelData.name
            width: 34; height: 34; radius: 8
            activeFocusOnTab: true
            function press() { modelData.role === "close" ? Shell.closeWindow() : Shell.minimizeWindow() }
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    button.press()
                    event.accepted = true
                }
            }
            FocusRing { cornerRadius: 8 }
            color: area.containsMouse ? Theme.alpha("white", 15) : "transparent"
            Icon { anchors.centerIn: parent; role: modelData.role; size: 16; color: area.containsMouse ? Theme.textPrimary : Theme.textSecondary }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                onClicked: button.press()
            }
        }
    }
}
