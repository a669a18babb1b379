import QtQuick
import Cvn.Ui

// The action area: the download panel, the queue panel, the panel of a game waiting
// in the download queue, or the status's buttons with
// the gear (and "LAST PLAYED" for an installed game); then the note line.
Column {
    id: area
    property GamePageModel model
    signal installRequested()
    signal settingsRequested()

    DownloadPanel {
        visible: area.model.area === GamePageModel.DownloadPanel
        width: Math.min(420, area.width)
        model: area.model
    }
    QueuePanel {
        visible: area.model.area === GamePageModel.QueuePanel
        width: Math.min(420, area.width)
        model: area.model
    }
    QueuedDownloadPanel {
        visible: area.model.area === GamePageModel.QueuedDownloadPanel
        width: Math.min(420, area.width)
        model: area.model
    }
    Row {
        objectName: "actionButtons"
        visible: area.model.area === GamePageModel.Buttons
        spacing: 12
        Repeater {
            model: area.model.buttons
            delegate: PillButton {
                objectName: "action_" + modelData.label
                label: modelData.label
                icon: modelData.icon
                variant: modelData.variant
                enabled_: modelData.enabled
                onPressed: {
                    switch (modelData.kind) {
                    case GamePageModel.PlayAction: area.model.play(); break
                    case GamePageModel.UpdateAction: area.model.update(); break
                    case GamePageModel.InstallAction: area.installRequested(); break
                    case GamePageModel.NotifyMeAction: area.model.notifyMe(); break
                    }
                }
            }
        }
        PillButton {
            objectName: "gameSettingsButton"
            iconOnly: true; icon: "gear"; variant: 1
            onPressed: area.settingsRequested()
        }
        Row {
            visible: area.model.lastPlayed !== ""
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 6
            Label { text: "LAST PLAYED  "; font.pixelSize: 16; spacing: 1.6; color: Theme.textMuted }
            Label { objectName: "lastPlayed"; text: area.model.lastPlayed; font.pixelSize: 16; color: Theme.textSecondary }
        }
    }
    Item { width: 1; height: 16 }
    Label {
        objectName: "noteLine"
        width: Math.min(520, area.width)
        height: Math.max(18, implicitHeight)
        text: area.model.noteText
        font.pixelSize: 17
        color: area.model.noteDanger ? Theme.danger : Theme.accentHover
        wrapMode: Text.Wrap
    }
}
