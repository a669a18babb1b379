import QtQuick
import Cvn.Ui

// The missions drawer's body: one row per mission with its reward, bar, progress and
// claim button, and the day's completion count in the footer.
Item {
    id: missions
    property GamePageModel model

    ListView {
        objectName: "missionList"
        x: 8; y: 8
        width: parent.width - 16
        height: parent.height - footer.height - 8
        clip: true
        spacing: 2
        model: missions.model.missionRows
        delegate: Rectangle {
            id: row
            objectName: "mission_" + index
            width: ListView.view.width
            height: column.implicitHeight + 24
            radius: 10
            color: area.containsMouse ? Theme.raised : "transparent"
            opacity: modelData.claimed ? 0.55 : 1
            MouseArea { id: area; anchors.fill: parent; hoverEnabled: true }
            Column {
                id: column
                x: 14; y: 12
                width: parent.width - 28
                Flow {
                    width: parent.width
                    spacing: 10
                    Label { text: modelData.title; font.pixelSize: 17; font.bold: true; width: Math.min(implicitWidth, parent.width); wrapMode: Text.Wrap }
                    Label { text: modelData.reward; font.pixelSize: 15; font.bold: true; spacing: 1.2; color: Theme.accent; height: 24; verticalAlignment: Text.AlignVCenter }
                }
                Item { width: 1; height: 8 }
                Rectangle {
                    width: parent.width; height: 4; radius: 2
                    color: Theme.alpha("white", 26)
                    Rectangle { width: parent.width * modelData.fraction; height: 4; radius: 2; color: modelData.complete ? Theme.success : Theme.accent }
                }
                Item { width: 1; height: 8 }
                Item {
                    width: parent.width; height: 24
                    Label { anchors.verticalCenter: parent.verticalCenter; text: modelData.progressText; font.pixelSize: 16; color: Theme.textSecondary }
                    Label {
                        visible: !modelData.complete
                        anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                        text: modelData.percent; font.pixelSize: 16; color: Theme.textSecondary
                    }
                    Rectangle {
                        id: claimButton
                        objectName: "claim_" + index
                        visible: modelData.complete
                        anchors.right: parent.right
                        height: 24; radius: 12
                        width: claimLabel.implicitWidth + 28
                        activeFocusOnTab: visible && !modelData.claimed
                        Keys.onReturnPressed: missions.model.claim(index)
                        Keys.onSpacePressed: missions.model.claim(index)
                        readonly property bool hot: !modelData.claimed && (claimArea.containsMouse || activeFocus)
                        color: modelData.claimed ? Theme.raised : hot ? Theme.accent : Theme.lightFace
                        Label {
                            id: claimLabel
                            anchors.centerIn: parent
                            text: modelData.claimLabel
                            font.pixelSize: 15; font.bold: true; spacing: 1.2
                            color: modelData.claimed ? Theme.textMuted : claimButton.hot ? Theme.onAccent : Theme.onLight
                        }
                        MouseArea {
                            id: claimArea
                            anchors.fill: parent
                            hoverEnabled: true
                            enabled: !modelData.claimed
                            cursorShape: Qt.PointingHandCursor
                            onClicked: missions.model.claim(index)
                        }
                    }
                }
            }
        }
    }
    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: footerText.implicitHeight + 36
        Rectangle { width: parent.width; height: 1; color: Theme.hairline }
        Label {
            id: footerText
            objectName: "missionsFooter"
            x: 22; y: 18
            text: missions.model.missionsFooter
            font.pixelSize: 16; spacing: 1.28; color: Theme.textMuted
        }
    }
}
