import QtQuick
import Cvn.Ui

// The running install job of the page's game: status and percent, the line under it,
// the bar, then Pause/Resume and Cancel.
Column {
    id: panel
    objectName: "downloadPanel"
    property GamePageModel model

    Item {
        width: parent.width
        height: Math.max(statusText.implicitHeight, percentText.implicitHeight)
        Row {
            id: statusRow
            width: parent.width - (percentText.visible ? percentText.implicitWidth + 8 : 0)
            spacing: 6
            Icon {
                visible: panel.model.panelWarning
                role: "warning"; size: 14; color: Theme.danger
                y: (statusText.font.pixelSize * 1.2 - 14) / 2
            }
            Label {
                id: statusText
                objectName: "panelStatus"
                width: statusRow.width - (panel.model.panelWarning ? 20 : 0)
                text: panel.model.panelStatus
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Label {
            id: percentText
            objectName: "panelPercent"
            visible: text !== ""
            anchors.right: parent.right
            text: panel.model.panelPercent
        }
    }
    Item { width: 1; height: 4; visible: detail.visible }
    Label {
        id: detail
        visible: text !== ""
        width: parent.width
        text: panel.model.panelDetail
        color: Theme.textSecondary
        opacity: 0.7
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Item { width: 1; height: 10 }
    Rectangle {
        width: parent.width; height: 4; radius: 2
        color: Theme.alpha("white", 31)
        Rectangle {
            objectName: "panelBar"
            width: parent.width * panel.model.panelBar
            height: 4; radius: 2
            color: Theme.accent
        }
    }
    Item { width: 1; height: 20 }
    Row {
        spacing: 12
        PillButton {
            objectName: "pauseResume"
            visible: panel.model.panelToggles
            variant: 1
            label: panel.model.panelToggleLabel
            icon: panel.model.panelToggleIcon
            onPressed: panel.model.togglePause()
        }
        PillButton { objectName: "cancelDownload"; variant: 2; label: "Cancel"; onPressed: panel.model.cancelJob() }
    }
}
