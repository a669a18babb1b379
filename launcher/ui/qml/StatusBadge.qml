import QtQuick
import Cvn.Ui

// A card's status: a capsule with an icon and a label, or a check mark.
Item {
    id: badge
    property int shape: 0      // LibraryModel.Shape
    property string icon
    property string label
    property color textColour
    property color face
    property color borderColour
    implicitWidth: shape === LibraryModel.Capsule ? capsuleRow.implicitWidth + 24 : 22
    implicitHeight: shape === LibraryModel.Capsule ? capsuleRow.implicitHeight + 10 : 22
    visible: shape !== LibraryModel.NoBadge

    Rectangle {
        visible: badge.shape === LibraryModel.Capsule
        anchors.fill: parent
        radius: height / 2
        color: badge.face
        border.width: badge.borderColour.a > 0 ? 1 : 0
        border.color: badge.borderColour
        Row {
            id: capsuleRow
            anchors.centerIn: parent
            spacing: 7
            Icon { role: badge.icon; size: 13; color: badge.textColour; weight: "bold"; anchors.verticalCenter: parent.verticalCenter }
            Label { text: badge.label; font.pixelSize: 15; font.bold: true; spacing: 1.5; color: badge.textColour; anchors.verticalCenter: parent.verticalCenter }
        }
    }
    Icon {
        visible: badge.shape === LibraryModel.CheckMark
        anchors.centerIn: parent
        role: "check"; weight: "bold"; size: 22; color: badge.textColour
        style: Text.Raised; styleColor: "#80000000"
    }
}
