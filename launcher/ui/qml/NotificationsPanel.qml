import QtQuick
import Cvn.Ui

// The bell's drawer: the account's notifications as they were when it opened, and
// "Mark all read", which also closes it. Escape closes it; the focus then returns to
// the bell when the keyboard had opened it.
AnchoredPopover {
    id: drawer
    objectName: "notificationsPanel"
    panelWidth: 340
    property Item returnFocusTo

    Keys.onEscapePressed: close()
    onVisibleChanged: {
        if (visible) {
            returnFocusTo = anchorItem && anchorItem.activeFocus ? anchorItem : null
            drawer.forceActiveFocus()
        } else if (returnFocusTo) {
            returnFocusTo.forceActiveFocus()
        }
    }

    Loader {
        id: body
        width: parent.width
        // Built afresh on every opening, so the rows are those of that moment.
        active: drawer.opened
        sourceComponent: Column {
            width: body.width
            NotificationsModel { id: list }

            Item {
                width: parent.width
                height: 6 + Math.max(heading.height, markAll.height) + 12
                Label { id: heading; x: 14; y: 6; text: "Notifications"; font.pixelSize: 18; font.bold: true }
                Label {
                    id: markAll
                    objectName: "markAllRead"
                    anchors.right: parent.right; anchors.rightMargin: 14
                    anchors.verticalCenter: heading.verticalCenter
                    text: "Mark all read"
                    font.pixelSize: 16
                    color: markArea.containsMouse ? Theme.textPrimary : Theme.textSecondary
                    activeFocusOnTab: true
                    function press() { list.markAllRead(); drawer.close() }
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            markAll.press()
                            event.accepted = true
                        }
                    }
                    FocusRing { cornerRadius: 4 }
                    MouseArea { id: markArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: markAll.press() }
                }
            }
            Label {
                objectName: "noNotifications"
                visible: list.empty
                leftPadding: 14; rightPadding: 14; topPadding: 6; bottomPadding: 18
                text: "No notifications yet"
                color: Theme.textSecondary
            }
            Repeater {
                model: list
                delegate: Item {
                    objectName: "notification_" + index
                    width: parent.width
                    height: Math.max(36, texts.height) + 2 * 12
                    Rectangle {
                        id: badge
                        x: 4 + 10; y: 12
                        width: 36; height: 36; radius: 18
                        color: Theme.alpha("white", 15)
                        Icon { objectName: "notificationIcon"; anchors.centerIn: parent; role: model.icon; size: 17; color: model.iconColour }
                    }
                    Column {
                        id: texts
                        x: badge.x + badge.width + 12; y: 12
                        width: parent.width - x - 4 - 10
                        spacing: 2
                        Label {
                            objectName: "notificationTitle"
                            width: parent.width
                            text: model.title
                            font.bold: model.bold
                            lineFactor: 1.4
                            wrapMode: Text.Wrap
                        }
                        Label { objectName: "notificationTime"; text: model.time; font.pixelSize: 16; color: Theme.textMuted }
                    }
                }
            }
        }
    }
}
