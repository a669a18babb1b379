import QtQuick
import Cvn.Ui

// The top bar of a routed screen: a left element chosen by the screen, the download
// pill while a job exists, the bell, the account chip and the window buttons. The
// whole bar drags the window.
Item {
    id: bar
    property string pageTitle
    property string onlineGameId
    signal accountRequested(Item chip)
    height: 76

    WindowDragArea { anchors.fill: parent }

    Label {
        id: title
        visible: bar.pageTitle !== ""
        x: 28; anchors.verticalCenter: parent.verticalCenter
        text: bar.pageTitle
        font.pixelSize: 28; font.bold: true; spacing: 0.56
    }
    StatPill {
        id: online
        visible: bar.onlineGameId !== ""
        x: 28; anchors.verticalCenter: parent.verticalCenter
        caption: "Online"; live: true
        value: Shell.onlineCountText(bar.onlineGameId)
    }
    StatPill {
        objectName: "downloadPill"
        visible: Shell.downloadShown
        // Centred in the room between the left element and the bell.
        readonly property real roomStart: title.visible ? title.x + title.width
                                         : online.visible ? online.x + online.width : 28
        x: (roomStart + rightGroup.x - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        icon: "download"
        caption: Shell.downloadCaption
        value: Shell.downloadValue
        hasProgress: true
        fraction: Shell.downloadFraction
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: Shell.openDownloadingGame() }
    }
    Row {
        id: rightGroup
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        AvatarBadge {
            id: bell
            objectName: "bell"
            icon: "bell"
            anchors.verticalCenter: parent.verticalCenter
            activeFocusOnTab: true
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    Shell.openNotifications(bell)
                    event.accepted = true
                }
            }
            Rectangle { objectName: "unreadDot"; visible: Shell.hasUnread; width: 9; height: 9; radius: 4.5; color: Theme.accent; x: 29; y: 6 }
            FocusRing {}
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: Shell.openNotifications(bell) }
        }
        Rectangle {
            id: chip
            objectName: "accountChip"
            height: 52
            width: chipRow.implicitWidth + 18 + 6
            radius: 26
            color: Theme.alpha(Theme.pillFace, 209)
            border.color: chipArea.containsMouse ? Theme.hairlineStrong : Theme.hairline
            Behavior on border.color { ColorAnimation { duration: 140 } }
            activeFocusOnTab: true
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    bar.accountRequested(chip)
                    event.accepted = true
                }
            }
            FocusRing {}
            Row {
                id: chipRow
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Label { text: Shell.displayName; font.pixelSize: 18; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                AvatarBadge { online: true; anchors.verticalCenter: parent.verticalCenter }
            }
            MouseArea { id: chipArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: bar.accountRequested(chip) }
        }
        WindowButtons { anchors.verticalCenter: parent.verticalCenter }
    }
}
