import QtQuick
import Cvn.Ui

// A round badge with a user icon (or another), large or small, with an optional
// "online" dot at its lower right.
Item {
    property bool large: false
    property bool online: false
    property string icon: "user"
    property int diameter: large ? 72 : 42
    width: diameter; height: diameter
    Rectangle { anchors.fill: parent; radius: width / 2; color: Theme.raised }
    Icon { anchors.centerIn: parent; role: parent.icon; size: parent.large ? 30 : 18; color: Theme.textSecondary }
    Rectangle {
        visible: parent.online
        readonly property int dot: parent.large ? 15 : 11
        width: dot + 4; height: dot + 4; radius: width / 2
        color: Theme.page
        x: parent.width - width + 1; y: parent.height - height + 1
        Rectangle { anchors.centerIn: parent; width: parent.dot; height: parent.dot; radius: width / 2; color: Theme.success }
    }
}
