import QtQuick
import Cvn.Ui

// "/library": every game as a card in one row, or the loading / unreachable panel
// while the catalogue is empty.
Item {
    id: screen
    objectName: "libraryScreen"
    signal accountRequested(Item chip)

    LibraryModel { id: library }

    AppImage { anchors.fill: parent; path: "img/login_bg.svg"; fillMode: Image.PreserveAspectCrop; sourceSize.width: 1280; sourceSize.height: 800 }

    RoutedScreen {
        anchors.fill: parent
        onAccountRequested: chip => screen.accountRequested(chip)

        Row {
            id: cards
            objectName: "libraryCards"
            visible: !library.empty
            x: 28; y: 24
            width: parent.width - 56
            height: parent.height - 24 - 28
            spacing: 24
            Repeater {
                id: cardRepeater
                model: library
                delegate: GameCard {
                    width: (cards.width - cards.spacing * (cardRepeater.count - 1)) / Math.max(1, cardRepeater.count)
                    height: cards.height
                    onClicked: library.open(index)
                }
            }
        }

        Column {
            objectName: "emptyPanel"
            visible: library.empty
            anchors.centerIn: parent
            spacing: 0
            Icon { role: library.emptyIcon; size: 34; anchors.horizontalCenter: parent.horizontalCenter }
            Item { width: 1; height: 14 }
            Label { objectName: "emptyTitle"; text: library.emptyTitle; font.pixelSize: 20; font.bold: true; anchors.horizontalCenter: parent.horizontalCenter }
            Item { width: 1; height: 6 }
            Label { text: library.emptyText; color: Theme.textSecondary; anchors.horizontalCenter: parent.horizontalCenter }
            Item { width: 1; height: 18; visible: library.unreachable }
            PillButton {
                objectName: "retryNow"
                visible: library.unreachable
                anchors.horizontalCenter: parent.horizontalCenter
                compact: true; variant: 1; icon: "refresh"
                label: library.retryLabel
                enabled_: !library.retrying
                onPressed: library.retryNow()
            }
        }
    }
}
