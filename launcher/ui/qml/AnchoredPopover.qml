import QtQuick
import Cvn.Ui

// A panel under an anchor control with a full-canvas barrier that closes it. Its
// right edge meets the anchor's right edge, held 8 px inside the canvas; its top is
// 60 px below the anchor's top. Put the content in `content`; call close() to shut.
Item {
    id: popover
    property Item anchorItem
    property int panelWidth: 280
    property int topPadding: 12
    default property alias content: body.data
    property bool opened: false
    function open() { opened = true }
    function close() { opened = false }

    anchors.fill: parent
    visible: opened
    z: 900

    MouseArea { anchors.fill: parent; onClicked: popover.close() }

    SoftShadow { target: panel; color: Theme.alpha("#000000", 140); blur: 50; offsetY: 18; cornerRadius: panel.radius }
    Rectangle {
        id: panel
        readonly property point anchorPos: popover.anchorItem ? popover.anchorItem.mapToItem(popover, 0, 0) : Qt.point(0, 0)
        width: popover.panelWidth
        x: Math.max(8, Math.min(popover.width - width - 8, anchorPos.x + (popover.anchorItem ? popover.anchorItem.width : 0) - width))
        y: anchorPos.y + 60
        height: body.childrenRect.height + popover.topPadding + 10
        radius: 16
        color: Theme.popover
        border.color: Theme.hairline
        MouseArea { anchors.fill: parent }
        Item {
            id: body
            x: 10; y: popover.topPadding
            width: parent.width - 20
        }
    }
}
