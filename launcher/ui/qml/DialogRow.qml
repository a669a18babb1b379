import QtQuick
import Cvn.Ui

// A label / value row of a dialog's detail block: a 130 px label column and the value,
// with a hairline under it.
Item {
    id: row
    property string label
    default property alias value: valueSlot.data
    width: parent ? parent.width : 0
    height: Math.max(labelText.implicitHeight, valueSlot.childrenRect.height) + 22 + 1
    Label {
        id: labelText
        y: 11
        width: 130
        text: row.label
        color: Theme.textSecondary
    }
    Item {
        id: valueSlot
        x: 130; y: 11
        width: row.width - 130
        height: childrenRect.height
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.hairline }
}
