import QtQuick
import QtQuick.Controls
import Cvn.Ui

// The footer: a hairline and the two links to the community and the website.
Item {
    height: 52
    Rectangle { width: parent.width; height: 1; color: Theme.alpha("white", 15) }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 18
        Repeater {
            model: [{ role: "discord", tip: "Discord" }, { role: "globe", tip: "Our site" }]
            delegate: Icon {
                role: modelData.role
                size: 22
                color: linkArea.containsMouse ? Theme.textPrimary : Theme.textSecondary
                MouseArea {
                    id: linkArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: index === 0 ? Shell.openCommunity() : Shell.openWebsite()
                }
                ToolTip.visible: linkArea.containsMouse
                ToolTip.text: modelData.tip
            }
        }
    }
}
