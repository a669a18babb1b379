import QtQuick
import Cvn.Ui

// A capsule of the top bar: caption in capitals over a value, with an optional icon,
// live dot and progress bar.
Rectangle {
    id: stat
    property string caption
    property string value
    property string icon
    property bool live: false
    property bool hasProgress: false
    property real fraction: 0

    height: 52
    radius: 26
    color: Theme.alpha(Theme.pillFace, 209)
    border.color: Theme.hairline
    implicitWidth: Math.max(hasProgress ? 190 : 0, content.implicitWidth + 18 + 22)
    width: implicitWidth

    Row {
        id: content
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Icon { visible: stat.icon !== ""; role: stat.icon; size: 17; anchors.verticalCenter: parent.verticalCenter }
        Rectangle { visible: stat.live; width: 10; height: 10; radius: 5; color: Theme.success; anchors.verticalCenter: parent.verticalCenter }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Label { text: stat.caption.toUpperCase(); font.pixelSize: 12; spacing: 1.68; color: Theme.textSecondary }
            Label { text: stat.value; font.pixelSize: 18; font.bold: true }
            Rectangle {
                visible: stat.hasProgress
                width: 130; height: 3; radius: 1.5
                color: "#33334A"
                Rectangle { width: parent.width * stat.fraction; height: 3; radius: 1.5; color: Theme.accent }
            }
        }
    }
}
