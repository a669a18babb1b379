import QtQuick
import Cvn.Ui

// One settings row: the label takes the free width, the control sits at the right,
// 12 px above and below, and a hairline runs under the row.
Item {
    id: row
    property string label
    default property alias control: slot.data
    width: parent ? parent.width : 0
    height: Math.max(text.implicitHeight, slot.childrenRect.height) + 24 + 1

    Label {
        id: text
        width: row.width - slot.width - 16
        anchors.verticalCenter: slot.verticalCenter
        text: row.label
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
    Item {
        id: slot
        anchors.right: parent.right
        y: 12 + (row.height - 25 - height) / 2
        width: childrenRect.width
        height: childrenRect.height
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.hairline }
}
