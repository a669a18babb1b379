import QtQuick
import Cvn.Ui

// "/game/:id": one game over its key art with the hero (back link, title visual,
// blurb, action area, notice), the three newest news items and the side drawers. The
// shell opens the install and settings dialogs it asks for. An id outside the
// catalogue shows one line.
Item {
    id: page
    objectName: "gamePage"
    property string gameId
    signal accountRequested(Item chip)
    signal installRequested(string gameId)
    signal settingsRequested(string gameId)

    GamePageModel { id: game; gameId: page.gameId }

    RoutedScreen {
        visible: !game.known
        anchors.fill: parent
        onAccountRequested: chip => page.accountRequested(chip)
        Label {
            objectName: "unknownGame"
            anchors.centerIn: parent
            text: "That game is not in your library."
            font.pixelSize: 18
            color: Theme.textSecondary
        }
    }

    Item {
        id: known
        visible: game.known
        anchors.fill: parent

        Rectangle { anchors.fill: parent; color: game.accent }
        Image {
            anchors.fill: parent
            source: game.art
            fillMode: Image.PreserveAspectCrop
            asynchronous: false
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Theme.alpha("#0C0C12", 240) }
                GradientStop { position: 0.34; color: Theme.alpha("#0C0C12", 209) }
                GradientStop { position: 0.68; color: Theme.alpha("#0C0C12", 87) }
                GradientStop { position: 1.0; color: Theme.alpha("#0C0C12", 31) }
            }
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.58; color: Theme.alpha("#0C0C12", 0) }
                GradientStop { position: 1.0; color: Theme.alpha("#0C0C12", 140) }
            }
        }

        RoutedScreen {
            id: routed
            anchors.fill: parent
            onlineGameId: game.onlineGameId
            onAccountRequested: chip => page.accountRequested(chip)

            Item {
                id: content
                x: 44
                width: parent.width - 88
                height: parent.height - 18

                NewsRow {
                    id: newsRow
                    anchors.bottom: parent.bottom
                    items: game.news
                }
                Item {
                    id: heroRoom
                    width: parent.width
                    height: parent.height - (newsRow.visible ? newsRow.height + 24 : 0)
                    GameHero {
                        id: hero
                        model: game
                        readonly property real fit: Math.min(1, heroRoom.height / Math.max(1, implicitHeight))
                        transformOrigin: Item.TopLeft
                        scale: fit
                        onInstallRequested: page.installRequested(page.gameId)
                        onSettingsRequested: page.settingsRequested(page.gameId)
                    }
                }
            }
        }

        SideDrawers { anchors.fill: parent; model: game }
    }
}
