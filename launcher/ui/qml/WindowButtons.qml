import QtQuick
import Cvn.Ui

// Minimise and close.
Row {
    spacing: 6
    Repeater {
        model: [{ role: "minimize", name: "windowMinimize" }, { role: "close", name: "windowClose" }]
        delegate: Rectangle {
            objectName: modelData.name
            width: 34; height: 34; radius: 8
            color: area.containsMouse ? Theme.alpha("white", 15) : "transparent"
            Icon { anchors.centerIn: parent; role: modelData.role; size: 16; color: area.containsMouse ? Theme.textPrimary : Theme.textSecondary }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                onClicked: modelData.role === "close" ? Shell.closeWindow() : Shell.minimizeWindow()
            }
        }
    }
}
