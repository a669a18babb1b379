import QtQuick
import Cvn.Ui

// The frame of the signed-in screens: the rail and the routed screen, the brand strip
// on the library, the toast layer, the account menu, the notifications drawer, About,
// the game page's install and settings dialogs, and the alert dialog over all of them.
Item {
    id: shell
    objectName: "appShell"

    Row {
        anchors.fill: parent
        SideRail { id: rail; height: parent.height; onAboutRequested: about.open() }
        Item {
            width: shell.width - rail.width
            height: parent.height
            clip: true
            Loader {
                anchors.fill: parent
                sourceComponent: Router.screen === Router.Library ? library
                               : Router.screen === Router.Game ? gamePage
                               : Router.screen === Router.Settings ? settings : pending
            }
        }
    }
    BrandStrip { x: rail.width; shown: Shell.brandStripShown }

    Component {
        id: library
        LibraryScreen { onAccountRequested: chip => { account.anchorItem = chip; account.open() } }
    }
    Component {
        id: gamePage
        GamePage {
            gameId: Router.gameId
            onAccountRequested: chip => { account.anchorItem = chip; account.open() }
            onInstallRequested: id => { installDialog.gameId = id; installDialog.open() }
            onSettingsRequested: id => { settingsDialog.gameId = id; settingsDialog.open() }
        }
    }
    Component {
        id: settings
        SettingsScreen { onAccountRequested: chip => { account.anchorItem = chip; account.open() } }
    }
    Component {
        id: pending
        RoutedScreen {
            onAccountRequested: chip => { account.anchorItem = chip; account.open() }
        }
    }

    ToastLayer { id: toastLayer; anchors.fill: parent }
    AccountPopover { id: account }
    NotificationsPanel { id: notifications }
    Connections {
        target: Shell
        function onNotificationsRequested(bell) { notifications.anchorItem = bell; notifications.open() }
    }
    AboutBox { id: about }
    InstallDialog { id: installDialog }
    GameSettingsDialog { id: settingsDialog }
    AlertDialog { model: toastLayer.alerts }
}
