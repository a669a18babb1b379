import QtQuick
import Cvn.Ui

// The start-up screen over the sign-in screen: the brand card, the update check's
// status, the connection retry and the update offer; it grows into the sign-in card
// and hands over. Everything it shows comes from the model (StartupOverlayModel).
Item {
    id: overlay
    objectName: "startupOverlay"
    property QtObject model
    readonly property var sizeCurve: [0.3, 0.75, 0.25, 1.0, 1, 1]
    readonly property var growCurve: [0.2, 0.7, 0.3, 1.0, 1, 1]
    // What the update area's content needs beyond its 96 px (an error line above
    // "Try again" and "Continue"); the card grows by as much.
    readonly property real updateOverflow: overlay.model.updatePanelShown
        ? Math.max(0, updateColumn.implicitHeight + 4 - 96) : 0

    Rectangle {
        anchors.fill: parent
        color: "#0A0A0B"
        opacity: overlay.model.backdropCleared ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 550 } }
    }
    MouseArea { anchors.fill: parent; onClicked: overlay.model.click() }

    Rectangle {
        id: card
        objectName: "startupCard"
        anchors.centerIn: parent
        width: overlay.model.cardWidth
        height: overlay.model.cardHeight + overlay.updateOverflow
        radius: 18
        color: Theme.alpha(Theme.page, 245)
        border.width: overlay.model.backdropCleared ? 1 : 0
        border.color: Theme.hairline
        clip: true
        opacity: overlay.model.cardVisible ? 1 : 0
        scale: overlay.model.cardVisible ? 1 : 0.85
        Behavior on opacity { NumberAnimation { duration: 550 } }
        Behavior on scale { NumberAnimation { duration: 550; easing.type: Easing.Bezier; easing.bezierCurve: overlay.growCurve } }
        Behavior on width { NumberAnimation { duration: 700; easing.type: Easing.Bezier; easing.bezierCurve: overlay.sizeCurve } }
        Behavior on height { NumberAnimation { duration: 700; easing.type: Easing.Bezier; easing.bezierCurve: overlay.sizeCurve } }

        Column {
            y: 36
            width: parent.width
            // 1. The logo block: icon and revealed word, or the red warning circle.
            Item {
                id: logoBlock
                anchors.horizontalCenter: parent.horizontalCenter
                width: overlay.model.connectionProblem ? 84 : 104.72 + wordClip.width
                height: 84
                scale: overlay.model.expanded ? 0.79532 : 1
                Behavior on scale { NumberAnimation { duration: 700; easing.type: Easing.Bezier; easing.bezierCurve: overlay.sizeCurve } }
                AppImage {
                    visible: !overlay.model.connectionProblem
                    width: 84; height: 84
                    path: "img/halvora_games_icon.png"
                    opacity: overlay.model.cardVisible ? 1 : 0
                    scale: overlay.model.cardVisible ? 1 : 0.72
                    Behavior on opacity { NumberAnimation { duration: 650 } }
                    Behavior on scale { NumberAnimation { duration: 650; easing.type: Easing.OutCubic } }
                }
                Item {
                    id: wordClip
                    visible: !overlay.model.connectionProblem
                    x: 104.72
                    width: overlay.model.logoRevealed ? 209.62 : 0
                    height: 84
                    clip: true
                    Behavior on width { NumberAnimation { duration: 700; easing.type: Easing.Bezier; easing.bezierCurve: overlay.sizeCurve } }
                    AppImage { x: -104.72; width: 314.34; height: 84; path: "img/halvora_games_full_logo.png" }
                }
                Rectangle {
                    visible: overlay.model.connectionProblem
                    width: 84; height: 84; radius: 42
                    color: Theme.alpha(Theme.danger, 20)
                    border.width: 2
                    border.color: Theme.alpha(Theme.danger, 140)
                    Icon { anchors.centerIn: parent; role: "warning"; size: 40; color: Theme.danger }
                }
            }
            // 2. The status line and its bar.
            Item {
                width: parent.width - 72
                anchors.horizontalCenter: parent.horizontalCenter
                height: overlay.model.statusVisible ? 58 : 0
                clip: true
                opacity: overlay.model.statusVisible ? 1 : 0
                Behavior on height { NumberAnimation { duration: 450; easing.type: Easing.Bezier; easing.bezierCurve: overlay.sizeCurve } }
                Behavior on opacity { NumberAnimation { duration: 350 } }
                Column {
                    y: 22
                    width: parent.width
                    Label {
                        objectName: "startupStatus"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: overlay.model.statusText
                        color: overlay.model.statusColour
                        font.pixelSize: 16; lineFactor: 1.2
                    }
                    ProgressBar4 {
                        width: parent.width
                        visible: overlay.model.statusBarShown
                        indeterminate: overlay.model.statusBarIndeterminate
                        fraction: 1
                    }
                }
            }
            // 3. The connection retry.
            Item {
                width: parent.width - 72
                anchors.horizontalCenter: parent.horizontalCenter
                height: overlay.model.connectionProblem ? 62 : 0
                clip: true
                opacity: overlay.model.connectionProblem ? 1 : 0
                Behavior on height { NumberAnimation { duration: 450; easing.type: Easing.Bezier; easing.bezierCurve: overlay.sizeCurve } }
                Behavior on opacity { NumberAnimation { duration: 350 } }
                PillButton {
                    objectName: "retryConnection"
                    y: 18
                    expand: true
                    compact: true; variant: 1
                    label: overlay.model.retryLabel
                    enabled_: !overlay.model.retrying
                    onPressed: overlay.model.retryConnection()
                }
            }
            // 4. The update offer: 96 px, or taller while an error line needs the room.
            Item {
                width: parent.width - 72
                anchors.horizontalCenter: parent.horizontalCenter
                height: overlay.model.updatePanelShown ? 96 + overlay.updateOverflow : 0
                clip: true
                opacity: overlay.model.updatePanelShown ? 1 : 0
                Behavior on height { NumberAnimation { duration: 450; easing.type: Easing.Bezier; easing.bezierCurve: overlay.sizeCurve } }
                Behavior on opacity { NumberAnimation { duration: 350 } }
                Column {
                    id: updateColumn
                    y: 4
                    width: parent.width
                    readonly property bool offering: overlay.model.hasInstaller && !overlay.model.updating
                    Label {
                        objectName: "updateError"
                        visible: updateColumn.offering && overlay.model.updateError !== ""
                        width: parent.width
                        text: overlay.model.updateError
                        font.pixelSize: 16; color: Theme.danger
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap; maximumLineCount: 2
                        bottomPadding: 6
                    }
                    PillButton {
                        objectName: "updateNow"
                        visible: updateColumn.offering
                        expand: true
                        compact: true; icon: "download"
                        label: overlay.model.updateButtonLabel
                        onPressed: overlay.model.updateNow()
                    }
                    Column {
                        visible: overlay.model.hasInstaller && overlay.model.updating
                        width: parent.width
                        topPadding: 6
                        spacing: 8
                        ProgressBar4 {
                            width: parent.width
                            indeterminate: !overlay.model.updateProgressKnown
                            fraction: overlay.model.updateProgress
                        }
                        Label {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: overlay.model.progressCaption
                            font.pixelSize: 16; color: Theme.textSecondary
                        }
                    }
                    PillButton {
                        visible: !overlay.model.hasInstaller && overlay.model.hasDownloadPage
                        expand: true
                        compact: true; icon: "download"; label: "Download"
                        onPressed: overlay.model.openDownloadPage()
                    }
                    Label {
                        visible: !overlay.model.hasInstaller && !overlay.model.hasDownloadPage
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: overlay.model.noInstallerLine
                        font.pixelSize: 16; color: Theme.textSecondary
                        wrapMode: Text.Wrap
                    }
                    Item { width: 1; height: 8; visible: continueButton.visible }
                    PillButton {
                        id: continueButton
                        objectName: "continueStartup"
                        visible: overlay.model.canContinue && !overlay.model.updating
                        expand: true
                        compact: true; variant: 1; label: "Continue"
                        onPressed: overlay.model.continueStartup()
                    }
                }
            }
        }
    }
}
