import QtQuick
import Cvn.Ui

// The one button of the launcher. `variant`: 0 primary, 1 ghost, 2 quiet, 3 danger.
// Colours come from Shell.pillColours; they animate over 140 ms.
Item {
    id: pill
    property string label
    property string icon
    property int variant: 0
    property bool compact: false
    property bool iconOnly: false
    property bool expand: false
    property bool enabled_: true
    signal pressed()

    readonly property int pillHeight: compact ? 38 : 46
    readonly property int fontSize: compact ? 16 : 17
    readonly property var colours: Shell.pillColours(variant, area.containsMouse, enabled_)

    // Tab reaches an enabled button (a disabled item takes no focus); Enter, Return and
    // Space press it.
    enabled: enabled_
    activeFocusOnTab: true
    Keys.onReturnPressed: if (enabled_) pill.pressed()
    Keys.onEnterPressed: if (enabled_) pill.pressed()
    Keys.onSpacePressed: if (enabled_) pill.pressed()

    implicitHeight: pillHeight
    implicitWidth: iconOnly ? pillHeight : row.implicitWidth + 2 * (compact ? 22 : 32)
    // `expand`: a label button fills the width its parent gives instead of hugging its label.
    width: expand && !iconOnly && parent ? parent.width : implicitWidth
    opacity: 1

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: pill.colours.face
        border.width: pill.colours.border.a > 0 ? 1 : 0
        border.color: pill.colours.border
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 9
        Icon {
            visible: pill.icon !== ""
            role: pill.icon
            size: pill.iconOnly ? 20 : 18
            color: pill.colours.label
            anchors.verticalCenter: parent.verticalCenter
            Behavior on color { ColorAnimation { duration: 140 } }
        }
        Label {
            visible: !pill.iconOnly && pill.label !== ""
            text: pill.label
            font.pixelSize: pill.fontSize
            font.bold: true
            spacing: pill.fontSize / 10
            color: pill.colours.label
            anchors.verticalCenter: parent.verticalCenter
            Behavior on color { ColorAnimation { duration: 140 } }
        }
    }
    FocusRing {}
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: pill.enabled_ ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (pill.enabled_) pill.pressed()
    }
}
