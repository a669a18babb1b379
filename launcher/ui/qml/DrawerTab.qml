import QtQuick
import QtQuick.Controls
import Cvn.Ui

// A side-drawer tab: an 84 × 38 button rounded on the left with an icon and its name
// as tooltip.
Item {
    id: tab
    property string icon
    property string tip
    signal pressed()
    width: 84; height: 38
    activeFocusOnTab: true
    Keys.onReturnPressed: tab.pressed()
    Keys.onSpacePressed: tab.pressed()

    // Rounded on the left only: the right half is covered by a square piece.
    Rectangle {
        id: face
        anchors.fill: parent
        radius: 12
        color: area.containsMouse ? Theme.alpha("#1E1E22", 242) : Theme.alpha("#181A1B", 224)
        border.color: tab.activeFocus ? Theme.textSecondary : Theme.hairlineStrong
    }
    Rectangle {
        x: parent.width - 14; y: 1
        width: 14; height: parent.height - 2
        color: face.color
    }
    Icon {
        anchors.centerIn: parent
        role: tab.icon; size: 20
        color: area.containsMouse ? Theme.accent : Theme.textSecondary
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tab.pressed()
    }
    ToolTip.visible: area.containsMouse
    ToolTip.text: tab.tip
}
