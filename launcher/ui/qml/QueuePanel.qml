import QtQuick
import Cvn.Ui

// The player's place in a full server's queue: status and position, the waiting line,
// the bar and "Leave queue".
Column {
    id: panel
    objectName: "queuePanel"
    property GamePageModel model

    Item {
        width: parent.width
        height: Math.max(status.implicitHeight, position.implicitHeight)
        Label {
            id: status
            objectName: "queueStatus"
            width: parent.width - (position.visible ? position.implicitWidth + 8 : 0)
            text: panel.model.queueStatus
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Label {
            id: position
            objectName: "queuePosition"
            visible: text !== ""
            anchors.right: parent.right
            text: panel.model.queuePosition
        }
    }
    Item { width: 1; height: 4; visible: panel.model.queueWaiting }
    Label {
        visible: panel.model.queueWaiting
        width: parent.width
        text: "Server is full · the game starts on its own when it's your turn"
        color: Theme.textSecondary
        opacity: 0.7
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 10 }
    Rectangle {
        width: parent.width; height: 4; radius: 2
        color: Theme.alpha("white", 31)
        Rectangle { width: parent.width * panel.model.queueBar; height: 4; radius: 2; color: Theme.accent }
    }
    Item { width: 1; height: 20; visible: panel.model.queueWaiting }
    PillButton {
        objectName: "leaveQueue"
        visible: panel.model.queueWaiting
        variant: 2; label: "Leave queue"
        onPressed: panel.model.leaveQueue()
    }
}
