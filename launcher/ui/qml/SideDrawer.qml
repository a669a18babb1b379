import QtQuick
import Cvn.Ui

// One 380 px drawer sliding in from the right edge below the top bar: a header with an
// accent icon, the title and subtitle and a close button, then the content.
Rectangle {
    id: drawer
    property bool shown: false
    property string icon
    property string title
    property string subtitle
    default property alias content: body.data
    signal closeRequested()

    y: 76
    width: 380
    height: parent.height - 76
    x: parent.width - 380 + (shown ? 0 : 400)
    Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.7, 0.3, 1.0, 1, 1] } }
    color: Theme.alpha("#131315", 247)
    MouseArea { anchors.fill: parent } // clicks inside do not reach the dismiss layer
    Rectangle { width: 1; height: parent.height; color: Theme.hairline }

    Item {
        id: header
        x: 20; width: parent.width - 40
        height: 22 + Math.max(titles.implicitHeight, 34) + 16
        Icon { id: headerIcon; y: 22; role: drawer.icon; size: 20; color: Theme.accent }
        Column {
            id: titles
            x: headerIcon.width + 14; y: 22
            width: parent.width - x - 40
            Label { text: drawer.title; font.pixelSize: 20; font.bold: true }
            Label { text: drawer.subtitle; font.pixelSize: 16; color: Theme.textMuted; width: parent.width; elide: Text.ElideRight }
        }
        Rectangle {
            objectName: drawer.objectName + "Close"
            anchors.right: parent.right; y: 22
            width: 34; height: 34; radius: 8
            color: closeArea.containsMouse ? Theme.alpha("white", 15) : "transparent"
            Icon { anchors.centerIn: parent; role: "close"; size: 16; color: closeArea.containsMouse ? Theme.textPrimary : Theme.textSecondary }
            MouseArea { id: closeArea; anchors.fill: parent; hoverEnabled: true; onClicked: drawer.closeRequested() }
        }
    }
    Rectangle { y: header.height; x: 1; width: parent.width - 1; height: 1; color: Theme.hairline }
    Item { id: body; x: 1; y: header.height + 1; width: parent.width - 1; height: parent.height - header.height - 1 }
}
