import QtQuick
import Cvn.Ui

// The leaderboard drawer's body: the top entries in the service's order, and the
// player's own row (or "Unranked") in the footer.
Item {
    id: board
    property GamePageModel model

    component Row_: Rectangle {
        id: row
        property var entry
        width: parent ? parent.width : 0
        height: Math.max(24, name.implicitHeight) + 24
        radius: 10
        color: entry.own ? Theme.alpha(Theme.accent, 36) : area.containsMouse ? Theme.raised : "transparent"
        readonly property color tint: entry.own ? Theme.accent : Theme.textPrimary
        Label {
            x: 14; anchors.verticalCenter: parent.verticalCenter
            width: 34
            text: row.entry.rank
            font.pixelSize: 17; font.bold: true
            color: row.entry.podium ? Theme.accent : Theme.textMuted
        }
        Label {
            id: name
            x: 14 + 34 + 12; anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x - score.implicitWidth - 14 - 12
            text: row.entry.name
            color: row.tint
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Label {
            id: score
            anchors.right: parent.right; anchors.rightMargin: 14; anchors.verticalCenter: parent.verticalCenter
            text: row.entry.score
            color: row.entry.own ? Theme.accent : Theme.textSecondary
        }
        MouseArea { id: area; anchors.fill: parent; hoverEnabled: true }
    }

    ListView {
        objectName: "leaderboardList"
        x: 8; y: 8
        width: parent.width - 16
        height: parent.height - footer.height - 8
        clip: true
        spacing: 2
        model: board.model.leaderboardRows
        delegate: Row_ { entry: modelData }
    }
    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: own.height + 17
        Rectangle { width: parent.width; height: 1; color: Theme.hairline }
        Row_ { id: own; objectName: "ownLeaderboardRow"; x: 8; y: 9; width: parent.width - 16; entry: board.model.ownRow }
    }
}
