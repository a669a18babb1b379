import QtQuick
import Cvn.Ui

// The download speed limit: a short field in MB/s, empty for no limit. What a typed
// text means is the model's rule (SettingsModel.setDownloadLimit); once it is taken
// the field shows the value the model kept.
Row {
    id: field
    property string value // "12.5", or "" without a limit
    signal submitted(string text)
    spacing: 10

    Rectangle {
        width: 110; height: 38
        radius: 10
        color: Theme.fieldFace
        border.color: input.activeFocus ? Theme.hairlineStrong : Theme.hairline
        TextInput {
            id: input
            objectName: "downloadLimitInput"
            x: 14; width: parent.width - 28
            anchors.verticalCenter: parent.verticalCenter
            text: field.value
            font.family: Theme.fontFamily
            font.pixelSize: 17
            color: Theme.textPrimary
            selectionColor: Theme.accent
            selectedTextColor: Theme.onAccent
            maximumLength: 16
            clip: true
            activeFocusOnTab: true
            onEditingFinished: {
                field.submitted(text)
                text = Qt.binding(() => field.value)
            }
            Label {
                visible: input.text === "" && !input.activeFocus
                text: "Off"
                font.pixelSize: 17
                color: Theme.textMuted
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    Label { text: "MB/s"; color: Theme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
}
