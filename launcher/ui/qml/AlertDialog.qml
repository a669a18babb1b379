import QtQuick
import Cvn.Ui

// The alert dialog of the toast layer: an icon in a red circle, title, text, label /
// value rows, the possible causes, the appeal line and the buttons, over a dark
// barrier. Whether the barrier or Escape closes it is the model's decision.
Item {
    id: dialog
    objectName: "alertDialog"
    property AlertModel model
    anchors.fill: parent
    z: 1000
    visible: opacity > 0
    opacity: model && model.open ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 160 } }
    focus: model && model.open
    Keys.onEscapePressed: model.dismiss()
    // An alert takes the keyboard from whatever held it (a drawer, a dialog, the rail),
    // so Escape reaches it.
    Connections {
        target: dialog.model
        function onChanged() { if (dialog.model.open) dialog.forceActiveFocus() }
    }

    Rectangle { anchors.fill: parent; color: Theme.alertBarrier }
    MouseArea { objectName: "alertBarrier"; anchors.fill: parent; onClicked: dialog.model.dismiss() }

    Rectangle {
        anchors.centerIn: parent
        width: 460
        height: column.implicitHeight + 36 + 28
        radius: 18
        color: Theme.card
        border.color: Theme.alpha(Theme.danger, 102)
        MouseArea { anchors.fill: parent }
        Column {
            id: column
            x: 36; y: 36
            width: parent.width - 72
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 76; height: 76; radius: 38
                color: Theme.alpha(Theme.danger, 33)
                Icon { anchors.centerIn: parent; role: dialog.model ? dialog.model.icon : ""; size: 30; color: Theme.danger }
            }
            Item { width: 1; height: 18 }
            Label {
                objectName: "alertTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: dialog.model ? dialog.model.title : ""
                font.pixelSize: 23; font.bold: true
            }
            Item { width: 1; height: 8 }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(360, parent.width)
                text: dialog.model ? dialog.model.text : ""
                color: Theme.textSecondary; lineFactor: 1.6
                wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
            }
            Item { width: 1; height: 22; visible: rowsRepeater.count > 0 }
            Rectangle { width: parent.width; height: 1; color: Theme.hairline; visible: rowsRepeater.count > 0 }
            Repeater {
                id: rowsRepeater
                model: dialog.model ? dialog.model.rows : []
                delegate: Column {
                    width: column.width
                    Item {
                        width: parent.width; height: 44
                        Label { id: rowLabel; x: 2; text: modelData.label; color: Theme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                        // A long value (a ban reason) stops 16 px short of its label.
                        Label {
                            anchors.right: parent.right; anchors.rightMargin: 2
                            width: Math.min(implicitWidth, parent.width - rowLabel.width - 2 - 2 - 16)
                            horizontalAlignment: Text.AlignRight
                            elide: Text.ElideRight
                            text: modelData.value; font.bold: true; anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.hairline }
                }
            }
            Item { width: 1; height: 14; visible: causes.visible || appeal.visible }
            Column {
                id: causes
                visible: dialog.model && dialog.model.causes.length > 0
                width: Math.min(388, parent.width)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                Label { text: "Possible causes"; font.bold: true; bottomPadding: 2 }
                Repeater {
                    model: dialog.model ? dialog.model.causes : []
                    delegate: Label { width: causes.width; text: modelData; color: Theme.textSecondary; lineFactor: 1.5; wrapMode: Text.Wrap }
                }
                Label {
                    visible: dialog.model && dialog.model.detailsText !== ""
                    width: causes.width
                    text: dialog.model ? dialog.model.detailsText : ""
                    font.pixelSize: 16; color: Theme.textMuted
                    wrapMode: Text.Wrap; maximumLineCount: 4; elide: Text.ElideRight
                }
            }
            Label {
                id: appeal
                objectName: "appealLine"
                visible: dialog.model && dialog.model.hasAppealLine
                width: parent.width; height: 20
                horizontalAlignment: Text.AlignHCenter
                text: dialog.model ? dialog.model.appealLine : ""
                font.pixelSize: 16; color: Theme.accent
            }
            Item { width: 1; height: 10 }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                Repeater {
                    model: dialog.model ? dialog.model.buttons : []
                    delegate: PillButton {
                        objectName: "alert_" + modelData.action
                        compact: true
                        variant: modelData.primary ? 0 : 1
                        label: modelData.label
                        icon: modelData.icon
                        onPressed: dialog.model.press(modelData.action)
                    }
                }
            }
        }
    }
}
