import QtQuick
import QtQuick.Controls
import Cvn.Ui

// A rail entry: a 52 px circle with a 24 px icon, an optional accent dot and a
// tooltip after 500 ms. Tab reaches it; Enter or Space presses it.
Item {
    id: nav
    property string icon
    property string tip
    property bool selected: false
    property bool badge: false
    property bool framed: false
    signal pressed()
    readonly property var colours: Shell.navColours(selected, area.containsMouse, framed)

    width: 52; height: 52
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            nav.pressed()
            event.accepted = true
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 26
        color: nav.colours.face
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    Icon {
        anchors.centerIn: parent
        role: nav.icon
        size: 24
        weight: nav.selected ? "fill" : "regular"
        color: nav.colours.icon
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    Rectangle {
        visible: nav.badge
        width: 7; height: 7; radius: 3.5
        color: Theme.accent
        x: 36; y: 9
    }
    FocusRing {}
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: nav.pressed()
    }
    ToolTip.visible: area.containsMouse && tip !== ""
    ToolTip.delay: 500
    ToolTip.text: tip
}
