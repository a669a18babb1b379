import QtQuick
import Cvn.Ui

// The keyboard focus mark: an accent outline just outside its parent, following the
// parent's corners, shown while the parent holds the keyboard focus.
Rectangle {
    property real cornerRadius: parent.height / 2
    anchors.fill: parent
    anchors.margins: -3
    radius: cornerRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: parent.activeFocus
}
