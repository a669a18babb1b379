import QtQuick
import Cvn.Ui

// A folder as a read-only box: the folder icon and the path in a fixed-pitch face, up
// to two lines (a longer path ends in an ellipsis).
Rectangle {
    property string path
    width: 240; height: 38
    radius: 10
    color: Theme.fieldFace
    border.color: Theme.hairline
    Icon { id: folderIcon; x: 14; anchors.verticalCenter: parent.verticalCenter; role: "folder"; size: 16 }
    Label {
        objectName: "folderPath"
        x: folderIcon.x + folderIcon.width + 10
        width: parent.width - x - 14
        anchors.verticalCenter: parent.verticalCenter
        text: parent.path
        font.family: Theme.pathFontFamily
        font.pixelSize: 13
        wrapMode: Text.WrapAnywhere
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
