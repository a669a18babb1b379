import QtQuick
import Cvn.Ui

// One toast: a coloured bar, an icon in a tinted circle, the title and message, the
// action link ("RETRY" unless the toast names another) and the close control. It fades
// and slides in while `model.shown`.
Item {
    id: toast
    objectName: "toast_" + model.kind
    signal dismissRequested()
    signal actionRequested()
    height: card.height
    opacity: model.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 280; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0.7, 0.3, 1.0, 1, 1] } }

    SoftShadow { target: card; color: Theme.alpha("#000000", 128); blur: 40; offsetY: 14; cornerRadius: card.radius }
    Rectangle {
        id: card
        x: model.shown ? 0 : toast.width * 0.12
        Behavior on x { NumberAnimation { duration: 280; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0.7, 0.3, 1.0, 1, 1] } }
        width: parent.width
        height: Math.max(68, body.implicitHeight + 32)
        radius: 12
        color: Theme.toastFace
        border.color: Theme.hairlineStrong
        clip: true

        // The bar follows the card's rounded left corners: a rounded face cut to 3 px.
        Item {
            width: 3; height: parent.height
            clip: true
            Rectangle { width: card.radius * 2; height: parent.height; radius: card.radius; color: model.accent }
        }
        Rectangle {
            id: circle
            x: 18; y: 16
            width: 36; height: 36; radius: 18
            color: model.tint
            Icon {
                anchors.centerIn: parent
                role: model.icon; size: 18; color: model.accent
                weight: model.boldIcon ? "bold" : "regular"
                SequentialAnimation on opacity {
                    running: model.pulses
                    loops: Animation.Infinite
                    NumberAnimation { from: 1; to: 0.35; duration: 800 }
                    NumberAnimation { from: 0.35; to: 1; duration: 800 }
                }
            }
        }
        Column {
            id: body
            x: circle.x + circle.width + 14; y: 16
            width: parent.width - x - (model.dismissible ? 44 : 16)
            Label { objectName: "toastTitle"; width: parent.width; text: model.title; font.bold: true; wrapMode: Text.Wrap }
            Item { width: 1; height: 3; visible: model.hasMessage }
            Label {
                visible: model.hasMessage
                width: parent.width
                text: model.message
                font.pixelSize: 16; lineFactor: 1.55; color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 10; visible: model.hasAction }
            Row {
                id: actionRow
                visible: model.hasAction
                spacing: 6
                Icon { role: model.actionIcon; size: 14; color: retryArea.containsMouse ? Theme.accentHover : Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                Label { text: model.actionLabel; font.pixelSize: 16; font.bold: true; spacing: 1.28; color: retryArea.containsMouse ? Theme.accentHover : Theme.accent }
            }
        }
        MouseArea {
            id: retryArea
            visible: model.hasAction
            x: body.x; y: body.y + body.height - 24; width: Math.max(100, actionRow.width); height: 24
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: toast.actionRequested()
        }
        Icon {
            visible: model.dismissible
            anchors.right: parent.right; anchors.rightMargin: 16; y: 16
            role: "close"; size: 16; color: Theme.textMuted
            MouseArea { anchors.fill: parent; anchors.margins: -6; cursorShape: Qt.PointingHandCursor; onClicked: toast.dismissRequested() }
        }
    }
}
