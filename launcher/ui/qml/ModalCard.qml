import QtQuick
import Cvn.Ui

// A modal card over a dimming barrier that a click outside closes; a header with the
// title and a close button, the content below and the actions right-aligned. Escape
// closes it like the close button.
FocusScope {
    id: modal
    property string title
    property bool wide: false
    default property alias content: body.data
    property alias actions: actionRow.data
    property bool opened: false
    function open() { opened = true; forceActiveFocus() }
    function close() { opened = false }

    anchors.fill: parent
    z: 950
    visible: opacity > 0
    opacity: opened ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 160 } }
    Keys.onEscapePressed: close()

    Rectangle { anchors.fill: parent; color: Theme.barrier }
    MouseArea { anchors.fill: parent; enabled: modal.opened; onClicked: modal.close() }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: modal.wide ? 620 : 420
        height: Math.min(640, column.implicitHeight + 48)
        radius: 12
        color: Theme.card
        border.color: Theme.hairline
        clip: true
        MouseArea { anchors.fill: parent }
        Column {
            id: column
            x: 24; y: 20
            width: parent.width - 48
            spacing: 16
            Item {
                width: parent.width; height: 38
                Label { text: modal.title; font.pixelSize: 20; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                PillButton {
                    objectName: "modalClose"
                    anchors.right: parent.right
                    iconOnly: true; compact: true; icon: "close"; variant: 1
                    onPressed: modal.close()
                }
            }
            Item { id: body; width: parent.width; height: childrenRect.height }
            Row { id: actionRow; spacing: 10; anchors.right: parent.right }
        }
    }
}
