import QtQuick
import Cvn.Ui

// A check box and its label; a click anywhere on the row toggles it.
Item {
    id: check
    property string label
    property bool checked: false
    signal toggled(bool value)
    implicitWidth: box.width + 10 + text.implicitWidth
    implicitHeight: Math.max(18, text.implicitHeight)

    Rectangle {
        id: box
        width: 18; height: 18; radius: 5
        anchors.verticalCenter: parent.verticalCenter
        color: check.checked ? Theme.accent : Theme.fieldFace
        border.color: check.checked ? Theme.accent : Theme.hairlineStrong
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }
        Icon { anchors.centerIn: parent; role: "check"; weight: "bold"; size: 12; color: Theme.onAccent; visible: check.checked }
    }
    Label {
        id: text
        x: 28
        width: Math.max(0, check.width - x)
        anchors.verticalCenter: parent.verticalCenter
        text: check.label
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: check.checked ? Theme.textPrimary : Theme.textSecondary
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: check.toggled(!check.checked)
    }
}
