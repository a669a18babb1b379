import QtQuick
import Cvn.Ui

// The brand panel beside the rail on the library: the panel slides in, then the logo
// is revealed through a widening clip; leaving reverses it. A new change cancels the
// pending step of the previous one.
Item {
    id: strip
    property bool shown: false
    property bool panelIn: false
    property bool logoIn: false
    readonly property var curve: [0.3, 0.75, 0.25, 1.0, 1, 1]
    width: 250; height: 76
    clip: true

    onShownChanged: {
        logoTimer.stop(); panelTimer.stop()
        if (shown) { panelIn = true; logoTimer.start() }
        else { logoIn = false; panelTimer.start() }
    }
    Component.onCompleted: if (shown) { panelIn = true; logoTimer.start() }
    Timer { id: logoTimer; interval: 180; onTriggered: strip.logoIn = true }
    Timer { id: panelTimer; interval: 160; onTriggered: strip.panelIn = false }

    Rectangle {
        id: panel
        width: 250; height: 76
        color: Theme.rail
        x: strip.panelIn ? 0 : -275
        Behavior on x { NumberAnimation { duration: 340; easing.type: Easing.Bezier; easing.bezierCurve: strip.curve } }
        Item {
            x: 66; y: 24
            width: strip.logoIn ? 157 : 0
            height: 42
            clip: true
            Behavior on width { NumberAnimation { duration: 320; easing.type: Easing.Bezier; easing.bezierCurve: strip.curve } }
            AppImage { width: 157; height: 42; path: "img/halvora_games_full_logo.png"; fillMode: Image.PreserveAspectFit }
        }
    }
}
