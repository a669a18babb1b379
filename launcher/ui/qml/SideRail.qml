import QtQuick
import QtQuick.Controls
import Cvn.Ui

// The left rail: the launcher icon (About), the navigation group with the
// current-game tile, and "Sign out".
Rectangle {
    id: rail
    signal aboutRequested()
    width: 92
    color: Theme.rail

    Column {
        anchors.fill: parent
        anchors.topMargin: 20
        anchors.bottomMargin: 18

        Item {
            width: parent.width; height: 42
            AppImage {
                id: launcherIcon
                objectName: "launcherIcon"
                anchors.centerIn: parent
                width: 42; height: 42
                path: "img/halvora_games_icon.png"
                scale: iconArea.pressed ? 0.94 : iconArea.containsMouse ? 1.1 : 1
                Behavior on scale { NumberAnimation { duration: 140 } }
                MouseArea {
                    id: iconArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: rail.aboutRequested()
                }
            }
        }
        Item { width: 1; height: (rail.height - 38 - 42 - nav.height - 52) / 2 }
        Rectangle {
            id: nav
            anchors.horizontalCenter: parent.horizontalCenter
            width: 52 + 16
            height: navColumn.height + 24
            radius: width / 2
            color: Theme.alpha("white", 13)
            Column {
                id: navColumn
                x: 8; y: 12
                spacing: 0
                NavButton {
                    objectName: "navGames"
                    icon: "games"; tip: "Games"
                    selected: Shell.gamesSelected
                    badge: Shell.gamesBadge
                    onPressed: Router.navigate("/library")
                }
                Item {
                    id: tileSlot
                    width: 52
                    height: tile.shown ? 68 : 0
                    Behavior on height { NumberAnimation { duration: tile.shown ? 260 : 340; easing.type: Easing.OutCubic } }
                    SoftShadow {
                        target: tile
                        color: Theme.alpha(Theme.lightFace, 89)
                        blur: 16; cornerRadius: tile.radius
                        scale: tile.scale; opacity: tile.opacity; visible: tile.visible
                    }
                    Rectangle {
                        id: tile
                        objectName: "currentGameTile"
                        property bool shown: Shell.hasCurrentGame
                        // The game it shows, kept while it fades out after the game is left.
                        property string gameId
                        property string title
                        property url icon
                        property string initials
                        function remember() {
                            if (!Shell.hasCurrentGame)
                                return
                            gameId = Shell.currentGameId
                            title = Shell.currentGameTitle
                            icon = Shell.currentGameIcon
                            initials = Shell.currentGameInitials
                        }
                        Component.onCompleted: remember()
                        Connections { target: Shell; function onChanged() { tile.remember() } }
                        anchors.centerIn: parent
                        width: 56; height: 56; radius: 16
                        color: Theme.raised
                        scale: shown ? 1 : 0.3
                        opacity: shown ? 1 : 0
                        visible: opacity > 0
                        Behavior on scale { NumberAnimation { duration: tile.shown ? 260 : 340; easing.type: Easing.Bezier; easing.bezierCurve: tile.shown ? [0.3, 0.75, 0.3, 1.15, 1, 1] : [0.5, 0, 0.7, 0.4, 1, 1] } }
                        Behavior on opacity { NumberAnimation { duration: tile.shown ? 260 : 340 } }
                        Image {
                            anchors.fill: parent; anchors.margins: 6
                            source: tile.icon
                            fillMode: Image.PreserveAspectFit
                            visible: source.toString() !== ""
                        }
                        Label {
                            anchors.centerIn: parent
                            visible: tile.icon.toString() === ""
                            text: tile.initials
                            font.pixelSize: 17; font.bold: true
                        }
                        MouseArea {
                            id: tileArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: Router.navigate("/game/" + tile.gameId)
                        }
                        ToolTip.visible: tileArea.containsMouse
                        ToolTip.delay: 500
                        ToolTip.text: tile.title
                    }
                }
                Item { width: 1; height: 12 }
                NavButton {
                    objectName: "navSettings"
                    icon: "gear"; tip: "Settings"
                    selected: Shell.settingsSelected
                    onPressed: Router.navigate("/settings")
                }
            }
        }
        Item { width: 1; height: (rail.height - 38 - 42 - nav.height - 52) / 2 }
        NavButton {
            objectName: "navSignOut"
            anchors.horizontalCenter: parent.horizontalCenter
            icon: "sign-out"; tip: "Sign out"; framed: true
            onPressed: Shell.signOut()
        }
    }
}
