import QtQuick
import Cvn.Ui

// An on/off switch: a 40 × 22 capsule whose 14 px knob slides over 140 ms. A click
// anywhere on it, Space or Enter asks for the flip; the owner changes `on`.
Item {
    id: toggle
    property bool on: false
    signal toggled()
    readonly property var colours: Shell.switchColours(on)
    width: 40; height: 22
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            toggle.toggled()
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: toggle.colours.track
        border.color: toggle.colours.border
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }
    }
    Rectangle {
        // 3 px padding inside the 1 px border.
        objectName: "knob"
        width: 14; height: 14; radius: 7
        y: 4
        x: toggle.on ? toggle.width - 4 - width : 4
        color: toggle.colours.knob
        Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    FocusRing {}
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: toggle.toggled() }
}
