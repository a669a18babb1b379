import QtQuick
import Cvn.Ui

// A game waiting in the download queue: "Queued" with its place, what it waits for,
// then "Move to front" (unless it is next) and "Remove from queue".
Column {
    id: panel
    objectName: "queuedDownloadPanel"
    property GamePageModel model

    Item {
        width: parent.width
        height: Math.max(status.implicitHeight, place.implicitHeight)
        Label {
            id: status
            objectName: "queuedStatus"
            text: panel.model.queuedStatus
            color: Theme.textSecondary
        }
        Label {
            id: place
            objectName: "queuedPlace"
            anchors.right: parent.right
            text: panel.model.queuedPlace
        }
    }
    Item { width: 1; height: 4 }
    Label {
        objectName: "queuedNote"
        width: parent.width
        text: panel.model.queuedNote
        color: Theme.textSecondary
        opacity: 0.7
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Item { width: 1; height: 20 }
    Row {
        spacing: 12
        PillButton {
            objectName: "moveQueuedToFront"
            visible: panel.model.queuedCanMoveToFront
            variant: 1; label: "Move to front"
            onPressed: panel.model.moveQueuedToFront()
        }
        PillButton {
            objectName: "removeFromQueue"
            variant: 2; label: "Remove from queue"
            onPressed: panel.model.removeFromQueue()
        }
    }
}
