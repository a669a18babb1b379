// The demo game's one window: the game's title, who is playing and whether the
// service accepted the session. Closing it ends the session first.
import QtQuick
import QtQuick.Window

Window {
    id: root
    width: 720
    height: 420
    visible: true
    color: "#14121c"
    title: session ? session.gameTitle : "cvn-demo-game"

    // Set when the game could not start at all (no session, no settings).
    property string problem: ""
    // The SessionRedeemer, when the game has what it needs.
    property QtObject session: null

    readonly property string state: problem !== "" ? "problem" : session.state

    onClosing: (close) => {
        if (session && state !== "problem") {
            close.accepted = false
            session.finish()
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 18
        width: parent.width - 96

        Text {
            objectName: "title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: root.session ? root.session.gameTitle : "Demo game"
            color: "#f4f1fa"
            font.pixelSize: 40
            font.bold: true
        }
        Text {
            objectName: "verdict"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 22
            color: root.state === "accepted" ? "#7bd88f" : root.state === "redeeming" ? "#c9c4d6" : "#ff7a6b"
            text: root.state === "accepted" ? "Session accepted"
                : root.state === "redeeming" ? "Checking the session…"
                : root.state === "refused" ? "Session refused: " + root.session.detail
                : root.problem
        }
        Text {
            objectName: "player"
            visible: root.state === "accepted"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            font.pixelSize: 20
            color: "#c9c4d6"
            text: root.session ? "Playing: " + root.session.player
                  + (root.session.profile !== "" ? "  ·  profile " + root.session.profile : "") : ""
        }
    }
}
