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
            model: [{ role: "discord", tip: "Discord", name: "linkCommunity" }, { role: "globe", tip: "Our site", name: "linkWebsite" }]
            delegate: Icon {
                id: link
                objectName: modelData.name
                role: modelData.role
                activeFocusOnTab: true
                function press() { index === 0 ? Shell.openCommunity() : Shell.openWebsite() }
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        link.press()
                        event.accepted = true
                    }
                }
                FocusRing { cornerRadius: 6 }
                size: 22
                color: linkArea.containsMouse ? Theme.textPrimary : Theme.textSecondary
                MouseArea {
                    id: linkArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: link.press()
                }
                ToolTip.visible: linkArea.containsMouse
                ToolTip.text: modelData.tip
            }
        }
    }
}
