import QtQuick
import Cvn.Ui

// A 4 px accent bar on a faint track: filled to `fraction`, or, when indeterminate,
// a segment of 30 % sweeping from left to right every 900 ms.
Rectangle {
    id: bar
    property bool indeterminate: false
    property real fraction: 0
    property real phase: -1.1
    height: 4
    radius: 2
    color: Theme.alpha("white", 26)
    clip: true
    Rectangle {
        visible: !bar.indeterminate
        width: bar.width * Math.max(0, Math.min(1, bar.fraction))
        height: 4; radius: 2
        color: Theme.accent
    }
    Rectangle {
        visible: bar.indeterminate
        width: bar.width * 0.3
        height: 4; radius: 2
        color: Theme.accent
        x: (bar.phase + 1) / 2 * (bar.width - width)
    }
    NumberAnimation on phase {
        running: bar.indeterminate && bar.visible
        from: -1.1; to: 2.2; duration: 900; loops: Animation.Infinite
    }
}
