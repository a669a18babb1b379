import QtQuick
import Cvn.Ui

// One game in the library: its picture, shade, badge, title, genre and players, and
// for a game that lives elsewhere a "VISIT WEBSITE" layer on hover.
Item {
    id: card
    objectName: "gameCard_" + model.gameId
    signal clicked()
    readonly property bool hovered: area.containsMouse

    transform: Translate { y: card.hovered ? -2 : 0; Behavior on y { NumberAnimation { duration: 140 } } }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 18
        color: Theme.card
        // Everything drawn over the picture has the face's radius: clipping cuts only
        // square corners.
        clip: true

        Rectangle {
            anchors.fill: parent
            radius: face.radius
            visible: model.picture.toString() === ""
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.lighter(model.accent, 1.3) }
                GradientStop { position: 1; color: Qt.darker(model.accent, 2.6) }
            }
        }
        RoundedPicture {
            anchors.fill: parent
            radius: face.radius
            source: model.picture
            zoom: card.hovered ? 1.05 : 1
            Behavior on zoom { NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0.7, 0.3, 1.0, 1, 1] } }
        }
        Rectangle {
            anchors.fill: parent
            radius: face.radius
            gradient: Gradient {
                GradientStop { position: 0.66; color: "transparent" }
                GradientStop { position: 0.86; color: Theme.alpha(Theme.shade, 140) }
                GradientStop { position: 1.0; color: Theme.alpha(Theme.shade, 235) }
            }
        }
        StatusBadge {
            objectName: "cardBadge_" + model.gameId
            // 74 px above the bottom, or higher when a two-line title needs the room.
            x: 16; y: Math.min(parent.height - 74, textBlock.y - 4) - height
            shape: model.badgeShape; icon: model.badgeIcon; label: model.badgeLabel
            textColour: model.badgeText; face: model.badgeFace; borderColour: model.badgeBorder
        }
        Column {
            id: textBlock
            x: 16; width: parent.width - 16 - 70
            anchors.bottom: parent.bottom; anchors.bottomMargin: 14
            Label {
                width: parent.width
                text: model.title
                font.pixelSize: 20; font.bold: true; spacing: 0.6
                wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight
            }
            Row {
                spacing: 8
                Label {
                    width: Math.min(implicitWidth, textBlock.width)
                    text: model.genre
                    font.pixelSize: 12; font.bold: true; spacing: 1.68; color: Theme.textMuted
                    wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                }
                Row {
                    visible: model.playersShown
                    spacing: 5
                    anchors.verticalCenter: parent.verticalCenter
                    Icon { role: "users"; size: 14; anchors.verticalCenter: parent.verticalCenter }
                    Label {
                        objectName: "players"
                        textFormat: Text.StyledText
                        text: "<b><font color='#ffffff'>" + model.playersText + "</font></b> players"
                        font.pixelSize: 18; color: Theme.textSecondary
                        width: Math.min(implicitWidth, 170); elide: Text.ElideRight
                    }
                }
            }
        }
        Item {
            anchors.fill: parent
            visible: model.hasRedirect
            opacity: card.hovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 140 } }
            Rectangle { anchors.fill: parent; radius: face.radius; color: Theme.alpha(Theme.shade, 140) }
            Rectangle {
                anchors.centerIn: parent
                width: visit.implicitWidth + 36; height: visit.implicitHeight + 22
                radius: height / 2
                color: Theme.alpha("#121216", 224)
                border.color: Theme.accent
                Row {
                    id: visit
                    anchors.centerIn: parent
                    spacing: 8
                    Icon { role: "link"; size: 15; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                    Label { text: "VISIT WEBSITE"; font.pixelSize: 17; font.bold: true; spacing: 2.04 }
                }
            }
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
    }
}
