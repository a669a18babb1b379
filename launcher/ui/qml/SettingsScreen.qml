import QtQuick
import Cvn.Ui

// "/settings": one card of the player's settings. Every change is saved at once; the
// "SAVED" mark confirms it.
Item {
    id: screen
    objectName: "settingsScreen"
    signal accountRequested(Item chip)

    SettingsModel { id: settings }

    RoutedScreen {
        anchors.fill: parent
        pageTitle: "Settings"
        onAccountRequested: chip => screen.accountRequested(chip)

        Flickable {
            id: scroller
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: card.height + 24 + 20
            boundsBehavior: Flickable.StopAtBounds

            Rectangle {
                id: card
                width: Math.min(640, scroller.width - 56)
                x: (scroller.width - width) / 2
                y: 24
                height: rows.height + 2 * 18
                radius: 12
                color: Theme.card
                border.color: Theme.hairline

                Column {
                    id: rows
                    x: 20; y: 18
                    width: card.width - 40

                    Item {
                        width: parent.width
                        height: Math.max(general.height, saved.height)
                        Label { id: general; text: "GENERAL"; font.pixelSize: 15; color: Theme.textMuted; spacing: 2.4 }
                        Label {
                            id: saved
                            objectName: "savedMark"
                            anchors.right: parent.right
                            text: "SAVED"
                            font.pixelSize: 15
                            color: Theme.accentHover
                            spacing: 1.8
                            opacity: settings.savedShown ? 1 : 0
                            visible: opacity > 0
                            Behavior on opacity { NumberAnimation { duration: 140 } }
                        }
                    }
                    Item { width: 1; height: 10 }

                    SettingsRow {
                        label: "Install directory"
                        Row {
                            spacing: 10
                            FolderBox { objectName: "installDirBox"; path: settings.installDir; anchors.verticalCenter: parent.verticalCenter }
                            PillButton {
                                objectName: "browseInstallDir"
                                anchors.verticalCenter: parent.verticalCenter
                                compact: true; variant: 1
                                label: "Browse"
                                onPressed: settings.browse()
                            }
                        }
                    }
                    SettingsRow {
                        label: "Download speed limit"
                        LimitField {
                            objectName: "downloadLimitField"
                            value: settings.downloadLimit
                            onSubmitted: text => settings.setDownloadLimit(text)
                        }
                    }
                    SettingsRow {
                        label: "Language"
                        // The open menu lies over the rows below.
                        z: language.opened ? 1 : 0
                        DropDown {
                            id: language
                            objectName: "languageDropDown"
                            overlay: screen
                            value: settings.language
                            entries: settings.languages
                            onChosen: text => settings.chooseLanguage(text)
                        }
                    }
                    SettingsRow {
                        label: "Minimize launcher when a game starts"
                        ToggleSwitch { objectName: "closeOnLaunchSwitch"; on: settings.closeOnLaunch; onToggled: settings.toggleCloseOnLaunch() }
                    }
                    SettingsRow {
                        label: "Update games automatically"
                        ToggleSwitch { objectName: "autoUpdateSwitch"; on: settings.autoUpdate; onToggled: settings.toggleAutoUpdate() }
                    }
                    SettingsRow {
                        objectName: "autostartRow"
                        label: settings.autostartLabel
                        ToggleSwitch { objectName: "autostartSwitch"; on: settings.startWithSystem; onToggled: settings.toggleStartWithSystem() }
                    }
                    SettingsRow {
                        label: "Launcher version"
                        Label { objectName: "versionText"; text: settings.versionText; color: Theme.textSecondary }
                    }
                }
            }
        }
    }
}
