import QtQuick
import Cvn.Ui

// "/sign-in": the background, the sign-in card, the version line and the window
// buttons, over the whole canvas (no shell).
Item {
    id: screen
    objectName: "signInScreen"

    SignInForm { id: form }

    AppImage { anchors.fill: parent; path: "img/login_bg.png"; fillMode: Image.PreserveAspectCrop }
    Rectangle { anchors.fill: parent; color: Theme.alpha(Theme.shade, 97) }
    WindowDragArea { anchors.fill: parent }

    Rectangle {
        id: card
        objectName: "signInCard"
        anchors.centerIn: parent
        width: 420
        height: column.implicitHeight + 44 + 32
        radius: 18
        color: Theme.alpha(Theme.page, 245)
        border.color: Theme.hairline
        visible: form.startupOverlay === null

        Column {
            id: column
            x: 40; y: 44
            width: parent.width - 80
            AppImage {
                path: "img/halvora_games_full_logo.png"
                width: 250; height: 250 * 84 / 314.34
                fillMode: Image.PreserveAspectFit
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Item { width: 1; height: 30 }
            IconTextField {
                id: email
                objectName: "emailField"
                width: parent.width
                hint: "Email"; icon: "envelope"
                error: form.emailError
                onTextChanged: form.email = text
                onSubmitted: password.input.forceActiveFocus()
            }
            Item { width: 1; height: 12 }
            IconTextField {
                id: password
                objectName: "passwordField"
                width: parent.width
                hint: "Password"; icon: "lock"; obscured: true
                error: form.passwordError
                onTextChanged: form.password = text
                onSubmitted: form.submit()
            }
            Item { width: 1; height: 16 }
            Item {
                width: parent.width; height: 24
                CheckRow {
                    objectName: "rememberMe"
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Remember me"
                    checked: form.remember
                    onToggled: value => form.remember = value
                }
                Label {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Forgot password?"
                    color: forgot.containsMouse ? Theme.accentHover : Theme.textPrimary
                    MouseArea { id: forgot; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor }
                }
            }
            Item { width: 1; height: 12 }
            Label {
                objectName: "formError"
                visible: form.formError !== ""
                text: form.formError
                width: parent.width
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 16
                color: Theme.danger
                bottomPadding: 10
            }
            PillButton {
                objectName: "signInButton"
                expand: true
                label: form.submitLabel
                enabled_: !form.busy
                onPressed: form.submit()
            }
            Item { width: 1; height: 22 }
            Item {
                width: parent.width; height: registration.implicitHeight
                Row {
                    id: registration
                    anchors.horizontalCenter: parent.horizontalCenter
                    Label { text: "No account yet? "; font.pixelSize: 16; spacing: 0.96; color: Theme.textMuted }
                    Label { text: "Create one on our site"; font.pixelSize: 16; spacing: 0.96; color: Theme.accent }
                }
                MouseArea {
                    anchors.fill: registration
                    cursorShape: Qt.PointingHandCursor
                    onClicked: form.openRegistration()
                }
            }
        }
    }

    Label {
        x: 28; anchors.bottom: parent.bottom; anchors.bottomMargin: 22
        text: form.versionLine
        font.pixelSize: 15; spacing: 1.8; color: Theme.textMuted
    }
    Loader {
        anchors.fill: parent
        active: form.startupOverlay !== null
        sourceComponent: StartupOverlay { model: form.startupOverlay }
    }

    WindowButtons { anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 14 }
}
