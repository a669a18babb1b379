import QtQuick
import Cvn.Ui

// The game page's hero: "BACK", the title visual (logo, wordmark, or the title in
// capitals), the blurb, the action area and the notice.
Column {
    id: hero
    property GamePageModel model
    signal installRequested()
    signal settingsRequested()
    width: 720

    Item {
        id: back
        objectName: "backLink"
        width: backRow.implicitWidth; height: backRow.implicitHeight
        activeFocusOnTab: true
        Keys.onReturnPressed: hero.model.openLibrary()
        Keys.onSpacePressed: hero.model.openLibrary()
        readonly property color tint: backArea.containsMouse || activeFocus ? Theme.textPrimary : Theme.textSecondary
        Row {
            id: backRow
            spacing: 8
            Icon { role: "arrow-left"; size: 14; color: back.tint; anchors.verticalCenter: parent.verticalCenter }
            Label { text: "BACK"; font.pixelSize: 16; spacing: 2.24; color: back.tint }
        }
        MouseArea {
            id: backArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: hero.model.openLibrary()
        }
    }
    Item { width: 1; height: 18 }
    Item {
        objectName: "titleVisual"
        width: Math.min(520, hero.width)
        height: picture.visible ? 190 : titleText.implicitHeight
        Image {
            id: picture
            visible: source.toString() !== ""
            source: hero.model.logo.toString() !== "" ? hero.model.logo : hero.model.wordmark
            width: parent.width; height: 190
            sourceSize.height: 190
            fillMode: Image.PreserveAspectFit
            horizontalAlignment: Image.AlignLeft
        }
        Label {
            id: titleText
            objectName: "gameTitle"
            visible: !picture.visible
            width: parent.width
            text: hero.model.titleCapitals
            font.pixelSize: 69; font.bold: true; spacing: 2.76
            lineFactor: 1.0
            wrapMode: Text.Wrap
        }
    }
    Item { width: 1; height: 16 }
    Label {
        objectName: "gameBlurb"
        width: Math.min(520, hero.width)
        text: hero.model.blurb
        font.pixelSize: 18
        lineFactor: 1.8
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 30 }
    GameActionArea {
        width: hero.width
        model: hero.model
        onInstallRequested: hero.installRequested()
        onSettingsRequested: hero.settingsRequested()
    }
    Item { width: 1; height: 20; visible: hero.model.notice !== "" }
    Row {
        visible: hero.model.notice !== ""
        spacing: 10
        Icon { role: "warning"; size: 18; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
        Label {
            objectName: "gameNotice"
            width: Math.min(implicitWidth, hero.width - 28)
            text: hero.model.notice
            font.pixelSize: 16; font.bold: true; spacing: 2.24
            color: Theme.accent
            wrapMode: Text.Wrap
        }
    }
}
