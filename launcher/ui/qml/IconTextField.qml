import QtQuick
import Cvn.Ui

// A 48 px field with a leading icon, a hint, and an error line under it.
Column {
    id: field
    property string hint
    property string icon
    property bool obscured: false
    property string error
    property alias text: input.text
    property alias input: input
    signal submitted()
    spacing: 6

    Rectangle {
        width: field.width
        height: 48
        radius: 10
        color: Theme.fieldFace
        border.color: field.error !== "" ? Theme.danger : input.activeFocus ? Theme.hairlineStrong : Theme.hairline
        Icon { x: 16; anchors.verticalCenter: parent.verticalCenter; role: field.icon; size: 18; color: Theme.textMuted }
        TextInput {
            id: input
            x: 46; width: parent.width - 60
            anchors.verticalCenter: parent.verticalCenter
            font.family: Theme.fontFamily
            font.pixelSize: 18
            color: Theme.textPrimary
            selectionColor: Theme.accent
            selectedTextColor: Theme.onAccent
            clip: true
            echoMode: field.obscured ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            onAccepted: field.submitted()
            Label {
                visible: input.text === ""
                text: field.hint
                font.pixelSize: 18
                color: Theme.textMuted
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    Label {
        visible: field.error !== ""
        text: field.error
        font.pixelSize: 16
        color: Theme.danger
        width: field.width
        wrapMode: Text.Wrap
    }
}
